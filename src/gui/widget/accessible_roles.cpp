/*
 * Gives screen readers roles, names and check states for the program's painted widgets. install
 * registers styledFactory with QAccessible once. The factory, asked for each class name, wraps a
 * matching widget in StyledAccessible with a fixed role. StyledAccessible then supplies a missing
 * name from the StText's text or the tile's title, and the checked state from the check box's
 * value.
 */
#include "accessible_roles.h"

#include "dialog_frame.h"
#include "st_check_box_list_tile.h"
#include "st_dropdown_button.h"
#include "st_text.h"
#include "zk_progress_widget.h"

#include <QAccessibleWidget>

using namespace Qt::StringLiterals;

namespace {

class StyledAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QString text(QAccessible::Text kind) const override
    {
        QString own = QAccessibleWidget::text(kind);
        // Only the Name falls back, and only when the base class gives an empty one, as with no
        // accessible name set.
        if (kind != QAccessible::Name || !own.isEmpty())
            return own;
        if (auto *text = qobject_cast<StText *>(widget()))
            return text->text();
        if (auto *tile = qobject_cast<StCheckBoxListTile *>(widget()))
            return tile->title()->text();
        return own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Both check box kinds are marked checkable, with checked taken from their value() on each
        // query, so it stays current.
        if (auto *box = qobject_cast<StCheckBox *>(widget())) {
            state.checkable = true;
            state.checked = box->value();
        } else if (auto *tile = qobject_cast<StCheckBoxListTile *>(widget())) {
            state.checkable = true;
            state.checked = tile->value();
        }
        return state;
    }
};

QAccessibleInterface *styledFactory(const QString &className, QObject *object)
{
    QWidget *widget = qobject_cast<QWidget *>(object);
    // Objects that are not widgets get nothing from this factory.
    if (!widget)
        return nullptr;
    // The class names come from the most derived class up, so a dialog of any
    // kind is met by its frame.
    if (className == u"DialogFrame"_s)
        return new StyledAccessible(widget, QAccessible::Dialog);
    if (className == u"StCheckBox"_s || className == u"StCheckBoxListTile"_s)
        return new StyledAccessible(widget, QAccessible::CheckBox);
    if (className == u"StText"_s)
        return new StyledAccessible(widget, QAccessible::StaticText);
    if (className == u"StDropdownButton"_s)
        return new StyledAccessible(widget, QAccessible::ComboBox);
    if (className == u"ZkProgressWidget"_s)
        return new StyledAccessible(widget, QAccessible::Slider);
    // Null lets QAccessible ask with the next class name up, or other factories, for classes not
    // listed here.
    return nullptr;
}

} // namespace

void AccessibleRoles::install()
{
    // A local static is initialised once even with concurrent callers, so the factory is never
    // installed twice.
    static const bool installed = [] {
        QAccessible::installFactory(styledFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
