/*
 * Implements the name field and the input dialog. ItemNameField keeps the last text it let through
 * in _accepted; each user edit is checked by filterEdit against it, and when the result differs,
 * the text and cursor are rewritten. InputDialog lays out title, field, error line, counter and
 * buttons. OK first checks for a non-empty text. Then OK and Cancel both set _closed and hand
 * their action to closeDialogThenRun. show pushes the dialog with a dismissible barrier, focuses
 * the field and selects its text.
 */
#include "input_dialog.h"

#include "prompt_dialog.h"
#include "resource/localizations.h"
#include "st_button.h"
#include "st_text.h"
#include "style/app_style.h"
#include "utils/reg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

ItemNameField::ItemNameField(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
    , _accepted(text)
{
    setObjectName(u"nameField"_s);
    setFrame(false);
    setFont(AppStyle::sourceFont(15));
    setFixedHeight(36);
    setTextMargins(0, 0, 0, 0);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, AppStyle::textPrimary());
    p.setColor(QPalette::Highlight, AppStyle::accent());
    setPalette(p);
    // Only user edits pass the filter; the initial name stands as it is.
    connect(this, &QLineEdit::textEdited, this, &ItemNameField::_onEdited);
}

QString ItemNameField::filterEdit(const QString &before, const QString &after, int limit)
{
    // Deleting: the new text is the old one with one stretch taken out.
    if (after.size() < before.size()) {
        // Skip the common prefix; if the rest of before, past the removed count, equals the rest
        // of after, one stretch was removed. E.g. "abcd" to "ad": head is 1, before.mid(3) is "d"
        // and after.mid(1) is "d", so the deletion is accepted.
        qsizetype head = 0;
        while (head < after.size() && after.at(head) == before.at(head))
            ++head;
        if (before.mid(head + (before.size() - after.size())) == after.mid(head))
            return after;
    }
    // One character outside the item-name set refuses the whole edit and restores the previous
    // text.
    if (!std::all_of(after.begin(), after.end(), Reg::isDataFileNameChar))
        return before;
    if (after.size() > limit) {
        // Typing or pasting at the cursor of a full field changes nothing; an
        // edit that replaced a selection (a paste over the whole name) is cut.
        if (before.size() >= limit && isInsertion(before, after))
            return before;
        return after.left(limit);
    }
    return after;
}

bool ItemNameField::isInsertion(const QString &before, const QString &after)
{
    if (after.size() < before.size())
        return false;
    qsizetype head = 0;
    // After the common prefix, the rest of before must end after. E.g. "ab" to "axyb": head is 1,
    // and "axyb" ends with "b", so it is an insertion.
    while (head < before.size() && after.at(head) == before.at(head))
        ++head;
    return after.endsWith(QStringView(before).mid(head));
}

void ItemNameField::_onEdited(const QString &text)
{
    // The baseline is _accepted, the last text let through, which is the initial text until the
    // first edit.
    const QString kept = filterEdit(_accepted, text, _limit);
    if (kept != text) {
        // Put the cursor where the refused or cut edit would have left it.
        const qsizetype insertedEnd = cursorPosition();
        const qsizetype added = text.size() - _accepted.size();
        // setText emits textChanged but not textEdited, so this rewrite does not re-enter
        // _onEdited.
        setText(kept);
        if (kept == _accepted)
            setCursorPosition(
                static_cast<int>(qBound<qsizetype>(0, insertedEnd - added, kept.size())));
        else
            setCursorPosition(static_cast<int>(qMin<qsizetype>(insertedEnd, kept.size())));
    }
    _accepted = kept;
}

void ItemNameField::setErrorShown(bool shown)
{
    _errorShown = shown;
    update();
}

void ItemNameField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const QColor line = _errorShown ? AppStyle::error()
        : hasFocus()                ? AppStyle::accent()
                                    : AppStyle::grey();
    // The underline runs along the bottom edge: 2 pixels tall with focus, 1 without. The error
    // colour takes precedence over the focus colour.
    painter.fillRect(QRect(0, height() - (hasFocus() ? 2 : 1), width(), hasFocus() ? 2 : 1), line);
}

InputDialog::InputDialog(const QString &title, const QString &initialText,
                         std::function<void(const QString &)> confirm, std::function<void()> cancel,
                         QWidget *parent, int maxLength)
    : DialogFrame(defaultWidth, defaultPadding, parent)
    , _title(new StText(title, StTextStyle::base15(), {16, 500, {}}, {}, this))
    , _field(new ItemNameField(initialText, this))
    , _error(new StText(ZkLocalizations::tr(u"Cannot enter empty characters"),
                        StTextStyle::base13Light(), {12, 400, AppStyle::error()}, 1, this))
    , _counter(new StText(QString(), StTextStyle::base13Light(), {12, 400, {}}, 1, this))
    , _confirmAction(std::move(confirm))
    , _cancelAction(std::move(cancel))
{
    setObjectName(u"inputDialog"_s);
    _title->setObjectName(u"inputTitle"_s);
    _error->setObjectName(u"inputError"_s);
    _field->setAccessibleName(title);
    _error->hide();
    _field->setLimit(maxLength);
    _counter->setObjectName(u"nameCounter"_s);
    // The counter shows the length against the limit, e.g. "7/20". It follows textChanged, which
    // also fires for setText, so the filter's rewrites are counted too.
    const auto count = [this] {
        _counter->setText(QString::number(_field->text().size()) + u'/'
                          + QString::number(_field->limit()));
    };
    count();
    connect(_field, &QLineEdit::textChanged, this, count);
    body()->addWidget(_title);
    body()->addSpacing(16);
    body()->addWidget(_field);
    body()->addSpacing(4);
    auto *underField = new QHBoxLayout;
    underField->addWidget(_error, 1);
    underField->addWidget(_counter, 0, Qt::AlignRight | Qt::AlignTop);
    body()->addLayout(underField);
    body()->addSpacing(20);
    // makeDialogButtonRow fills _cancel and _ok through the pointers, so they can be connected
    // only after this line.
    body()->addWidget(makeDialogButtonRow(&_cancel, &_ok, this));
    connect(_ok, &StButton::clicked, this, &InputDialog::_onOk);
    connect(_cancel, &StButton::clicked, this, &InputDialog::_onCancel);
}

NavigatorRoute *InputDialog::show(RootNavigator *navigator, const QString &title,
                                  const QString &initialText,
                                  std::function<void(const QString &)> confirm,
                                  std::function<void()> cancel, int maxLength)
{
    auto *dialog = new InputDialog(title, initialText, std::move(confirm), std::move(cancel),
                                   nullptr, maxLength);
    NavigatorRoute *route = navigator->push(dialog, routeOptions(true));
    route->setFocusTarget(dialog->field());
    route->focusFirst();
    // Typing replaces the name; an arrow key keeps it for editing.
    dialog->field()->selectAll();
    return route;
}

void InputDialog::keyPressEvent(QKeyEvent *event)
{
    // Keys that pressDefaultButton does not take go on to the frame's default handling.
    if (!pressDefaultButton(event, _cancel, _ok))
        DialogFrame::keyPressEvent(event);
}

void InputDialog::_onOk()
{
    if (_closed)
        return;
    const QString text = _field->text();
    // An empty name shows the error line and the red underline and keeps the dialog open; _closed
    // stays false, so OK can be pressed again.
    if (text.isEmpty()) {
        _error->show();
        _field->setErrorShown(true);
        return;
    }
    _closed = true;
    std::function<void()> action;
    // The text is captured by value here, so the confirm action still gets it after the dialog is
    // gone. With no confirm action, an empty function is passed.
    if (_confirmAction)
        action = [confirm = _confirmAction, text] {
            confirm(text);
        };
    closeDialogThenRun(this, std::move(action));
}

void InputDialog::_onCancel()
{
    if (_closed)
        return;
    _closed = true;
    // Once _closed is set, a repeated OK or Cancel cannot run a second action.
    closeDialogThenRun(this, _cancelAction);
}
