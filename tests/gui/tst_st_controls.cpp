// The styled controls: text, check-box rows that may refuse a tick, the
// dropdown, the progress bar with its value line and the track painter.

#include "test_main.h"

#include "scripted_ui_host.h"
#include "style/app_style.h"
#include "widget/accessible_roles.h"
#include "widget/prompt_dialog.h"
#include "widget/st_button.h"
#include "widget/st_check_box_list_tile.h"
#include "widget/st_dropdown_button.h"
#include "widget/st_text.h"
#include "widget/zk_progress_widget.h"
#include "widget/zk_track_shape.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace tst_st_controls {

using namespace Qt::StringLiterals;

class TstStControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sourceFontIsInstalledFamily();
    void textLineLimits();
    void textSizeFollowsTextStyleAndWidth();
    void buttonRunsPressAction();

    void checkBoxRow_data();
    void checkBoxRow();
    void checkBoxScreenValue();

    void dropdownChoosesEntry();

    void progressValueLine_data();
    void progressValueLine();
    void progressValueLineFilter_data();
    void progressValueLineFilter();
    void progressFocusOut();
    void progressPressAndReadOnly();
    void progressTrackFill_data();
    void progressTrackFill();

    void trackPreferredRect_data();
    void trackPreferredRect();
    void trackPainting_data();
    void trackPainting();
    void trackWithoutHeightPaintsNothing();

    void controlsReadAsWhatTheyAre_data();
    void controlsReadAsWhatTheyAre();
};

void TstStControls::controlsReadAsWhatTheyAre_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checked");
    QTest::newRow("text") << u"text"_s << int(QAccessible::StaticText) << u"Firmware Version"_s
                          << false;
    QTest::newRow("button") << u"button"_s << int(QAccessible::Button) << u"Update Now"_s << false;
    QTest::newRow("ticked box") << u"box"_s << int(QAccessible::CheckBox) << u""_s << true;
    QTest::newRow("check box row")
        << u"tile"_s << int(QAccessible::CheckBox) << u"Auto Select"_s << false;
    QTest::newRow("dropdown") << u"dropdown"_s << int(QAccessible::ComboBox) << u""_s << false;
    QTest::newRow("progress") << u"progress"_s << int(QAccessible::Slider) << u""_s << false;
    QTest::newRow("prompt") << u"prompt"_s << int(QAccessible::Dialog) << u""_s << false;
}

void TstStControls::controlsReadAsWhatTheyAre()
{
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, checked);
    // As the window's start does when it installs its UI host.
    AccessibleRoles::install();
    QWidget window;
    QWidget *widget = nullptr;
    if (control == u"text"_s) {
        widget = new StText(u"Firmware Version"_s, StTextStyle::base15(), {}, 1, &window);
    } else if (control == u"button"_s) {
        widget = new StButton(u"Update Now"_s, &window);
    } else if (control == u"box"_s) {
        auto *box = new StCheckBox(&window);
        box->setValue(true);
        widget = box;
    } else if (control == u"tile"_s) {
        widget = new StCheckBoxListTile(u"Auto Select"_s, false, true, QString(), &window);
    } else if (control == u"dropdown"_s) {
        widget = new StDropdownButton(&window);
    } else if (control == u"progress"_s) {
        widget = new ZkProgressWidget(100, 40, u"%"_s, &window);
    } else {
        widget = new PromptDialog(u"Delete IR"_s, u"Sure?"_s, {}, {}, &window);
    }
    QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(readable);
    QCOMPARE(int(readable->role()), role);
    if (!name.isEmpty())
        QCOMPARE(readable->text(QAccessible::Name), name);
    QCOMPARE(bool(readable->state().checked), checked);
}

void TstStControls::sourceFontIsInstalledFamily()
{
    // QFontInfo reports the family the font system actually matched, not the one requested, so the
    // check accepts any matched family containing either substring and prints the matched family
    // if neither is found.
    const QFontInfo info(AppStyle::sourceFont(15));
    QVERIFY2(info.family().contains(u"Noto Sans CJK"_s) || info.family().contains(u"Sans"_s),
             qPrintable(info.family()));
    // The palette colours are pinned to exact ARGB values, so any change to these style constants
    // shows up here.
    QCOMPARE(AppStyle::accent(), QColor(0xFFE37525));
    QCOMPARE(AppStyle::background(), QColor(0xFF1A1A1A));
    QCOMPARE(AppStyle::panel(), QColor(0xFF333333));
}

void TstStControls::textLineLimits()
{
    // A default StText with no text still counts as one shown line, so its height for any width is
    // exactly one line height.
    StText empty;
    QCOMPARE(empty.shownLineCount(200), 1);
    QCOMPARE(empty.heightForWidth(200), empty.lineHeight());

    // Four hundred repetitions wrap to more than 50 lines at width 100, so the default cap of 50
    // limits both the shown line count and the height, which becomes 50 times the line height.
    const QString words = u"word "_s.repeated(400);
    StText unlimited(words);
    QCOMPARE(unlimited.maxLines(), 50);
    QVERIFY(unlimited.wrappedLineCount(100) > 50);
    QCOMPARE(unlimited.shownLineCount(100), 50);
    QCOMPARE(unlimited.heightForWidth(100), 50 * unlimited.lineHeight());

    // An explicit limit of 2 caps the shown lines; the base13Light style alone sets a pixel size
    // of 13 and a light weight.
    StText two(words, StTextStyle::base13Light(), {}, 2);
    QCOMPARE(two.shownLineCount(100), 2);
    QCOMPARE(two.font().pixelSize(), 13);
    QCOMPARE(two.font().weight(), QFont::Light);

    // The element's own style lies over the base style.
    StText styled(u"x"_s, StTextStyle::base15(), {18, {}, QColor(Qt::red)});
    // The override sets size 18 and red but leaves the weight empty, so the weight comes through
    // from base15 as Normal.
    QCOMPARE(styled.font().pixelSize(), 18);
    QCOMPARE(styled.font().weight(), QFont::Normal);
    QCOMPARE(styled.textColor(), QColor(Qt::red));
}

void TstStControls::textSizeFollowsTextStyleAndWidth()
{
    StText text(u"ab"_s);
    // The size hint width must track the text and the style: longer text widens it, a larger pixel
    // size widens it further, and shorter text narrows it again even at the larger size.
    const int shortWidth = text.sizeHint().width();
    text.setText(u"ab ab ab ab"_s);
    const int longWidth = text.sizeHint().width();
    QVERIFY(longWidth > shortWidth);
    text.setStyle({26, {}, {}});
    QVERIFY(text.sizeHint().width() > longWidth);
    text.setText(u"ab"_s);
    QVERIFY(text.sizeHint().width() < longWidth);

    StText words(u"word "_s.repeated(20));
    // Wrapping depends on the width: at 2000 pixels the words fit on one line, at 60 they do not.
    // Asking again for the same width must give the same count, and the height must be that count
    // times the line height.
    const int narrow = words.wrappedLineCount(60);
    QCOMPARE(words.wrappedLineCount(2000), 1);
    QVERIFY(narrow > 1);
    QCOMPARE(words.wrappedLineCount(60), narrow);
    QCOMPARE(words.heightForWidth(60), narrow * words.lineHeight());
    // After the text changes, the count at width 60 must reflect the new single word, not the
    // earlier wrapped result.
    words.setText(u"word"_s);
    QCOMPARE(words.wrappedLineCount(60), 1);
}

void TstStControls::buttonRunsPressAction()
{
    StButton button(u"Update Now"_s);
    // The widget is sized to its hint so the default click at its centre lands inside the button.
    button.resize(button.sizeHint());
    QSignalSpy clicked(&button, &StButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(button.label()->text(), u"Update Now"_s);
}

void TstStControls::checkBoxRow_data()
{
    // Each row gives whether a tick is allowed, the starting state, where the click lands, the
    // value expected afterwards and whether the click is refused.
    QTest::addColumn<bool>("mayTick");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("onBox"); // the click lands on the box, not the row
    QTest::addColumn<bool>("expected");
    QTest::addColumn<bool>("refused");

    // Eight rows, four cases for each click target. Only a tick attempt on an unticked row with
    // ticking not allowed is refused; a ticked row can still be unticked even when ticking is not
    // allowed.
    for (bool onBox : {false, true}) {
        const char *where = onBox ? "box" : "row";
        QTest::addRow("%s: may tick, unticked", where) << true << false << onBox << true << false;
        QTest::addRow("%s: may tick, ticked", where) << true << true << onBox << false << false;
        QTest::addRow("%s: full, ticked", where) << false << true << onBox << false << false;
        QTest::addRow("%s: full, unticked", where) << false << false << onBox << false << true;
    }
}

void TstStControls::checkBoxRow()
{
    QFETCH(bool, mayTick);
    QFETCH(bool, ticked);
    QFETCH(bool, onBox);
    QFETCH(bool, expected);
    QFETCH(bool, refused);

    // The scripted host records each toast as a message and type pair, so refusals can be checked
    // without a real window.
    ScriptedUiHost ui;
    // The constructor takes the title, the starting tick, whether ticking is allowed and the
    // message shown when a tick is refused.
    StCheckBoxListTile tile(u"P01"_s, ticked, mayTick, u"Storage Locations are Full"_s);
    // At 300 by 40 the point used for the row click lies inside the row.
    tile.resize(300, 40);
    tile.show();
    QSignalSpy changed(&tile, &StCheckBoxListTile::changed);

    if (onBox)
        QTest::mouseClick(tile.box(), Qt::LeftButton);
    else
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(200, 20));

    QCOMPARE(tile.value(), expected);
    QCOMPARE(tile.box()->value(), expected);
    // A refused tick emits no change and raises one warning toast carrying the constructor's
    // message. Any other click emits exactly one change carrying the new value and raises no
    // toast.
    if (refused) {
        QCOMPARE(changed.size(), 0);
        QCOMPARE(ui.toasts.size(), 1);
        QCOMPARE(ui.toasts.first().first, u"Storage Locations are Full"_s);
        QCOMPARE(ui.toasts.first().second, ToastMessageType::warning);
    } else {
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toBool(), expected);
        QVERIFY(ui.toasts.isEmpty());
    }
}

void TstStControls::checkBoxScreenValue()
{
    ScriptedUiHost ui;
    StCheckBoxListTile tile(u"Auto Select"_s, false, true, QString());
    QSignalSpy changed(&tile, &StCheckBoxListTile::changed);
    // Setting the value in code updates both the row and its box but emits no change signal.
    tile.setValue(true);
    QVERIFY(tile.value());
    QVERIFY(tile.box()->value());
    QCOMPARE(changed.size(), 0);

    // Keyboard: space acts as a tap on the row.
    tile.setMayTick(false);
    // With ticking now not allowed, the first space unticks the row, which is permitted. The
    // second space tries to tick it, is refused, leaves the value false and raises the single
    // toast.
    QTest::keyClick(&tile, Qt::Key_Space);
    QVERIFY(!tile.value());
    QTest::keyClick(&tile, Qt::Key_Space);
    QVERIFY(!tile.value());
    QCOMPARE(ui.toasts.size(), 1);
}

void TstStControls::dropdownChoosesEntry()
{
    QWidget window;
    auto *dropdown = new StDropdownButton(&window);
    // Entries pair a value with its shown label; the current value is selected by value, not by
    // label.
    dropdown->setEntries({{u"ktr3"_s, u"Ember Scout"_s}, {u"ktr7"_s, u"Cinder Deck"_s}});
    dropdown->setCurrentValue(u"ktr3"_s);
    dropdown->setGeometry(10, 10, 200, 36);
    window.resize(400, 300);
    window.show();
    // The window must be exposed before clicking, or the click cannot open the menu on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changed(dropdown, &StDropdownButton::changed);

    QTest::mouseClick(dropdown, Qt::LeftButton);
    QVERIFY(dropdown->menu());
    QTRY_VERIFY(dropdown->menu()->isVisible());
    // Entry rows are found by their object name. Clicking the second one must emit one change with
    // that entry's value and close the menu.
    const auto rows = dropdown->menu()->findChildren<QWidget *>(u"dropdownEntry"_s);
    QCOMPARE(rows.size(), 2);
    QTest::mouseClick(rows.at(1), Qt::LeftButton);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toString(), u"ktr7"_s);
    QCOMPARE(dropdown->currentValue().toString(), u"ktr7"_s);
    // This polls until menu() reports no menu, since closing need not be immediate.
    QTRY_VERIFY(!dropdown->menu());
}

void TstStControls::progressValueLine_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("line");

    // The shown number is the value truncated toward zero, as in 12.9 to 12 and -3.7 to -3,
    // followed by the suffix; an empty suffix leaves just the number.
    QTest::newRow("12.9 of 345") << 12.9 << u" / 345"_s << u"12 / 345"_s;
    QTest::newRow("zero") << 0.0 << u" / 345"_s << u"0 / 345"_s;
    QTest::newRow("whole") << 345.0 << u" / 345"_s << u"345 / 345"_s;
    QTest::newRow("no suffix") << 7.99 << QString() << u"7"_s;
    QTest::newRow("negative truncates toward zero") << -3.7 << u"%"_s << u"-3%"_s;
}

void TstStControls::progressValueLine()
{
    QFETCH(double, value);
    QFETCH(QString, suffix);
    QFETCH(QString, line);

    ZkProgressWidget progress(345, value, suffix);
    // For a maximum of 345, the bar is 300 by 30 and the value line is as wide as the bar.
    QCOMPARE(progress.bar()->size(), QSize(300, 30));
    QCOMPARE(progress.valueLine()->width(), 300);
    // For the first row, "12 / 345" has 8 characters and the suffix has 6, so the cursor check
    // below expects position 2.
    QCOMPARE(progress.valueLine()->text(), line);
    // The cursor stands after the number.
    QCOMPARE(progress.valueLine()->cursorPosition(), static_cast<int>(line.size() - suffix.size()));

    // A new value rebuilds the line, so the suffix is present again.
    progress.setValue(value + 1);
    QVERIFY(progress.valueLine()->text().endsWith(suffix));
}

void TstStControls::progressValueLineFilter_data()
{
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // The filter keeps digits, minus signs and dots and drops everything else. The allowed length
    // depends on the maximum: five characters for 345.0 and three for 7.5, and extra keys are
    // ignored.
    QTest::newRow("digits") << 345.0 << u"123"_s << u"123"_s;
    QTest::newRow("others dropped") << 345.0 << u"1a2 b/3"_s << u"123"_s;
    QTest::newRow("marks kept") << 345.0 << u"-1.5"_s << u"-1.5"_s;
    QTest::newRow("345.0 allows 5") << 345.0 << u"1234567"_s << u"12345"_s;
    QTest::newRow("7.5 allows 3") << 7.5 << u"1234"_s << u"123"_s;
}

void TstStControls::progressValueLineFilter()
{
    QFETCH(double, maximum);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    ZkProgressWidget progress(maximum, 0, u" / 345"_s);
    progress.show();
    QLineEdit *line = progress.valueLine();
    line->setFocus();
    // Selecting everything and deleting clears the starting "0 / 345", suffix included, so the
    // typed keys start from an empty line.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, typed);
    QCOMPARE(line->text(), expected);
}

void TstStControls::progressFocusOut()
{
    QWidget window;
    auto *progress = new ZkProgressWidget(345, 12.9, u" / 345"_s, &window);
    auto *other = new QLineEdit(&window);
    other->move(0, 100);
    window.show();
    // The window must be active for the later focus change to deliver a focus-out to the value
    // line.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy committed(progress, &ZkProgressWidget::valueCommitted);

    progress->valueLine()->setFocus();
    // End moves the cursor past the suffix, so "99" is appended to "12 / 345".
    QTest::keyClick(progress->valueLine(), Qt::Key_End);
    QTest::keyClicks(progress->valueLine(), u"99"_s);
    other->setFocus();
    QTRY_COMPARE(committed.size(), 1);
    // The typed text is not taken over; the value stays and its line loses the suffix.
    QCOMPARE(committed.first().first().toDouble(), 12.9);
    QCOMPARE(progress->value(), 12.9);
    QCOMPARE(progress->valueLine()->text(), u"12"_s);
    // Setting a value after the commit restores the suffixed form.
    progress->setValue(13);
    QCOMPARE(progress->valueLine()->text(), u"13 / 345"_s);
}

void TstStControls::progressPressAndReadOnly()
{
    QWidget window;
    auto *progress = new ZkProgressWidget(345, 20, u" / 345"_s, &window);
    progress->setStep(3);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy pressed(progress, &ZkProgressWidget::barPressed);

    // Press and release each emit barPressed with a pressed flag, the current value and the step,
    // so the press at x 250 gives two signals carrying 20 and 3.
    QTest::mousePress(progress->bar(), Qt::LeftButton, {}, QPoint(250, 15));
    QTest::mouseRelease(progress->bar(), Qt::LeftButton, {}, QPoint(250, 15));
    QCOMPARE(pressed.size(), 2);
    QCOMPARE(pressed.at(0), (QVariantList {true, 20.0, 3}));
    QCOMPARE(pressed.at(1), (QVariantList {false, 20.0, 3}));
    // Dragging does not move the bar.
    QCOMPARE(progress->value(), 20.0);

    // Read-only use: the window's pointer never reaches it.
    progress->setPointerBlocked(true);
    // The bar point is mapped into window coordinates; childAt then finds no child there, only
    // nothing or the window itself, so the blocked widget cannot receive the pointer.
    const QPoint onBar = progress->bar()->mapTo(&window, QPoint(150, 15));
    QWidget *hit = window.childAt(onBar);
    QVERIFY(hit == nullptr || hit == &window);
    // While blocked, the value line also refuses keyboard focus.
    QCOMPARE(progress->valueLine()->focusPolicy(), Qt::NoFocus);
}

void TstStControls::progressTrackFill_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QColor>("leftEnd");
    QTest::addColumn<QColor>("rightEnd");
    // This is the same value the style test expects from AppStyle::accent().
    const QColor accent(0xFFE37525);
    const QColor dark = AppStyle::nearBlack();
    // At 0 both ends stay dark. At 172.5, half of 345, only the left end is filled. At the maximum
    // both ends are filled.
    QTest::newRow("empty at 0") << 0.0 << dark << dark;
    QTest::newRow("half") << 172.5 << accent << dark;
    QTest::newRow("full at maximum") << 345.0 << accent << accent;
}

void TstStControls::progressTrackFill()
{
    QFETCH(double, value);
    QFETCH(QColor, leftEnd);
    QFETCH(QColor, rightEnd);

    ZkProgressWidget progress(345, value, u" / 345"_s);
    const QImage image = progress.bar()->grab().toImage();
    // Pixels near each end are sampled on the vertical middle of the 30-pixel bar.
    QCOMPARE(image.pixelColor(20, 15), leftEnd);
    QCOMPARE(image.pixelColor(280, 15), rightEnd);
}

void TstStControls::trackPreferredRect_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QRectF>("expected");

    // For a 300 by 30 area, the inset is 4 when the height is above 10 and 2 otherwise. The width
    // is 300 minus twice the inset, and the top is (30 minus height) divided by 2, for example 11
    // gives 9.5. An offset shifts both coordinates, so 2 plus 5 gives 7 and 10 plus 7 gives 17.
    QTest::newRow("12: inset 4") << 12.0 << QPointF() << QRectF(4, 9, 292, 12);
    QTest::newRow("10: inset 2") << 10.0 << QPointF() << QRectF(2, 10, 296, 10);
    QTest::newRow("11: inset 4") << 11.0 << QPointF() << QRectF(4, 9.5, 292, 11);
    QTest::newRow("offset moves both ways") << 10.0 << QPointF(5, 7) << QRectF(7, 17, 296, 10);
}

void TstStControls::trackPreferredRect()
{
    QFETCH(qreal, height);
    QFETCH(QPointF, offset);
    QFETCH(QRectF, expected);
    QCOMPARE(ZkTrackShape().getPreferredRect(QSizeF(300, 30), height, offset), expected);
}

void TstStControls::trackPainting_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("12, left to right") << 12.0 << Qt::LeftToRight;
    QTest::newRow("10, left to right") << 10.0 << Qt::LeftToRight;
    QTest::newRow("10, right to left") << 10.0 << Qt::RightToLeft;
}

void TstStControls::trackPainting()
{
    QFETCH(qreal, height);
    QFETCH(Qt::LayoutDirection, direction);

    const QColor active(Qt::red);
    const QColor inactive(Qt::blue);
    // The theme holds the track height, the active and inactive colours, and two disabled colours.
    // The paint call splits the track at x 150, with the active part on the leading side of the
    // layout direction.
    ZkSliderTheme theme {height, active, inactive, QColor(Qt::darkRed), QColor(Qt::darkBlue)};
    QImage image(300, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ZkTrackShape().paint(painter, {}, 1.0, QSizeF(300, 30), theme, direction, QPointF(150, 15));
    painter.end();

    const QRectF track = ZkTrackShape().getPreferredRect(QSizeF(300, 30), height);
    const int inset = qRound(track.left());
    QCOMPARE(inset, height > 10 ? 4 : 2);
    const int top = qRound(track.top());
    // Bottom is the last pixel row inside the track: for height 10 the top is 10 and the bottom is
    // 19.
    const int bottom = qRound(track.bottom()) - 1;
    const bool ltr = direction == Qt::LeftToRight;
    const QColor left = ltr ? active : inactive;
    const QColor right = ltr ? inactive : active;

    QCOMPARE(image.pixelColor(75, 15), left);
    QCOMPARE(image.pixelColor(225, 15), right);
    // The active part stands 1 pixel taller above and below.
    QCOMPARE(image.pixelColor(75, top - 1), ltr ? active : QColor(Qt::white));
    QCOMPARE(image.pixelColor(225, top - 1), ltr ? QColor(Qt::white) : active);
    QCOMPARE(image.pixelColor(75, bottom + 1), ltr ? active : QColor(Qt::white));
    // The extra height of the active part is only one pixel, so two rows above it stay white.
    QCOMPARE(image.pixelColor(75, top - 2), QColor(Qt::white));
    // Rounded by the inset: the outer corner of the inactive part is not filled.
    const int cornerX = ltr ? qRound(track.right()) - 1 : inset;
    QVERIFY(image.pixelColor(cornerX, top) != inactive);
    QCOMPARE(image.pixelColor(cornerX, 15), inactive);
}

void TstStControls::trackWithoutHeightPaintsNothing()
{
    QImage image(300, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QImage before = image;
    QPainter painter(&image);
    // Both a missing height and a height of 0 leave the image untouched, which the comparison
    // against the copy proves.
    ZkSliderTheme theme {std::nullopt, Qt::red, Qt::blue, Qt::red, Qt::blue};
    ZkTrackShape().paint(painter, {}, 1.0, QSizeF(300, 30), theme, Qt::LeftToRight, {150, 15});
    theme.trackHeight = 0;
    ZkTrackShape().paint(painter, {}, 1.0, QSizeF(300, 30), theme, Qt::LeftToRight, {150, 15});
    painter.end();
    QCOMPARE(image, before);

    // The enable animation blends from the disabled colours.
    image.fill(Qt::white);
    QPainter second(&image);
    theme = {10, QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0), QColor(0, 0, 0)};
    // With the animation value at 0.0 and black disabled colours, the active part paints pure
    // black instead of red.
    ZkTrackShape().paint(second, {}, 0.0, QSizeF(300, 30), theme, Qt::LeftToRight, {150, 15});
    second.end();
    QCOMPARE(image.pixelColor(75, 15), QColor(0, 0, 0));
}

// The macro supplies the test executable's main function for this fixture.
BREVANE_TEST_MAIN(TstStControls)

} // namespace tst_st_controls

#include "tst_st_controls.moc"
