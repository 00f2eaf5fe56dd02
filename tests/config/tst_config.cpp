/*
 * Drives the configuration panel's widgets and checks what they exchange with a 256-byte image
 * through configToControls and controlsToConfig. The widget tests each build a fresh Controls, set
 * or load values, act on the widgets by calls or simulated keys and clicks, and then compare the
 * widgets, the image or both with the row's expectations. Bytes 16 to 31 are the exchanged part;
 * byte 16 holds the two options and bytes 18, 19 and 20 the three times. Tests that type need the
 * window active and the field focused first, which focusField arranges.
 */
#include "ConfigPanel.h"
#include "ConfigImage.h"
#include "ConfigMapping.h"
#include "SpinEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// The window's configuration panel, on a window of its own.
struct Controls
{
    // Gives null when the panel has no child of that type with that object name, so these names
    // must match the ones the panel sets.
    template <typename T>
    T *control(const char *name) const { return panel->findChild<T *>(QLatin1String(name)); }

    // Takes a configuration address. 18 and 19 have their own fields and any other number falls
    // through to resetEdit, so a row for the third time uses 20.
    SpinEdit *edit(int field) const
    {
        return field == 18 ? predzvaneniEdit : field == 19 ? poklesCasEdit : resetEdit;
    }

    QWidget window;
    // Owned by window as its child. Members are initialised in the order declared, so window and
    // panel must stay above the pointers that are looked up in the panel.
    ConfigPanel *panel = new ConfigPanel(&window);
    QCheckBox *mechanikaBox = control<QCheckBox>("CBmechanika");
    SpinEdit *predzvaneniEdit = control<SpinEdit>("SEpredzvaneni");
    SpinEdit *poklesCasEdit = control<SpinEdit>("SEpoklesCas");
    SpinEdit *resetEdit = control<SpinEdit>("SEreset1");
    QCheckBox *polovinaDirBox = control<QCheckBox>("CBpolovinaDIR");
};

// Makes a copy of the 16 bytes from address 16 on, so a result taken before an operation still
// shows the old bytes after it.
QByteArray exchanged(const ConfigImage &image)
{
    return QByteArray(reinterpret_cast<const char *>(image.bytes.data()) + 16, 16);
}

// Compares with zero, not with an earlier copy, so the answer means something only for an image
// whose bytes outside 16 to 31 started as zero.
bool outsideUntouched(const ConfigImage &image)
{
    for (int i = 0; i < 256; ++i) {
        if ((i < 16 || i > 31) && image[i] != 0)
            return false;
    }
    return true;
}

// The text field is a child widget of the spin box. Its text can be an unfinished entry, such as a
// lone "-", that is not yet a value.
QLineEdit *lineEditOf(SpinEdit *edit)
{
    return edit->findChild<QLineEdit *>();
}

// Shows the window and gives the keyboard focus to the field, as a user's
// click into it would.
bool focusField(Controls &c, SpinEdit *edit)
{
    c.window.show();
    c.window.activateWindow();
    // A widget in an inactive window does not get the keyboard focus, so hasFocus would stay false
    // and typed keys would not act as a user's do.
    if (!QTest::qWaitForWindowActive(&c.window))
        return false;
    edit->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([edit] { return edit->hasFocus(); });
}

// Sends key events because QLineEdit::setText would bypass the validator that a user's typing
// passes through. With an empty text only the Backspace is sent, which leaves the field empty.
void clearAndType(SpinEdit *edit, const QString &text)
{
    QLineEdit *line = lineEditOf(edit);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}

} // namespace

// QtTest runs the private slots in the order declared and calls a slot's _data function first to
// build its rows; the test slot then runs once for each row.
class TestConfig : public QObject
{
    Q_OBJECT

private slots:
    void startupContents();
    void roundTrip_data();
    void roundTrip();
    void typedValue_data();
    void typedValue();
    void stepping_data();
    void stepping();
    void editsReachImageOnlyOnWrite();
};

void TestConfig::startupContents()
{
    ConfigImage image;
    // 0x55 is none of the expected values, so a byte that setStartupContents leaves alone fails
    // the comparison instead of passing as a zero.
    image.bytes.fill(0x55);
    image.setStartupContents();
    for (int i = 0; i < 256; ++i) {
        const int expected = i == 16 ? 0xFF : i == 18 ? 6 : i == 19 ? 2 : i == 20 ? 40 : 0;
        QCOMPARE(int(image[i]), expected);
    }
}

// In byte 16 a clear bit 1 ticks mechanika and a clear bit 2 ticks polovinaDir; a write sets the
// other bits. So 0x04 ticks mechanika alone and is written back as 0xFD, which is 0xFF without bit
// 1.
void TestConfig::roundTrip_data()
{
    // QFETCH finds a column by this name and type, and the values streamed into a row must follow
    // the order of the columns.
    QTest::addColumn<QByteArray>("read");  // bytes 16..31 from the module; empty: no read
    QTest::addColumn<bool>("mechanika");
    QTest::addColumn<bool>("polovinaDir");
    QTest::addColumn<int>("predzvaneni");
    QTest::addColumn<int>("poklesCas");
    QTest::addColumn<int>("reset");
    QTest::addColumn<QByteArray>("written");  // bytes 16..31 after ControlsToConfig

    const auto hex = [](const char *h) { return QByteArray::fromHex(h); };

    // With nothing read the image stays as constructed, so this row also requires a new
    // ConfigImage to hold the start-up contents.
    QTest::newRow("start-up, no read")
        << QByteArray() << false << false << 6 << 2 << 40
        << hex("FF00060228" "0000000000000000000000");
    QTest::newRow("flags 0x00 tick both")
        << hex("0000060228" "0000000000000000000000") << true << true << 6 << 2 << 40
        << hex("F900060228" "0000000000000000000000");
    QTest::newRow("flags 0x06 tick neither")
        << hex("0600060228" "0000000000000000000000") << false << false << 6 << 2 << 40
        << hex("FF00060228" "0000000000000000000000");
    QTest::newRow("flags 0xFF")
        << hex("FF00060228" "0000000000000000000000") << false << false << 6 << 2 << 40
        << hex("FF00060228" "0000000000000000000000");
    QTest::newRow("flags 0xF9")
        << hex("F900060228" "0000000000000000000000") << true << true << 6 << 2 << 40
        << hex("F900060228" "0000000000000000000000");
    QTest::newRow("flags 0x04 mechanika only")
        << hex("0400060228" "0000000000000000000000") << true << false << 6 << 2 << 40
        << hex("FD00060228" "0000000000000000000000");
    QTest::newRow("flags 0x02 polovinaDir only")
        << hex("0200060228" "0000000000000000000000") << false << true << 6 << 2 << 40
        << hex("FB00060228" "0000000000000000000000");
    // The bytes at 18, 19 and 20 are 0, 0 and 9. They show as the minimums 3, 1 and 10, and those
    // are what gets written.
    QTest::newRow("times below range")
        << hex("FF00000009" "0000000000000000000000") << false << false << 3 << 1 << 10
        << hex("FF0003010A" "0000000000000000000000");
    // 0x29 and 0x15 are 41 and 21, one above their maximums; 0xFF is the largest byte against a
    // maximum of 200.
    QTest::newRow("times above range")
        << hex("FF002915FF" "0000000000000000000000") << false << false << 40 << 20 << 200
        << hex("FF002814C8" "0000000000000000000000");
    QTest::newRow("times at their bounds")
        << hex("FF00280AC8" "0000000000000000000000") << false << false << 40 << 10 << 200
        << hex("FF00280AC8" "0000000000000000000000");
    // Byte 17 and bytes 21 to 31 have no control, so whatever was read there must survive the
    // write. The times are 0x12, 0x05 and 0x14, that is 18, 5 and 20.
    QTest::newRow("held bytes kept")
        << hex("FFA5120514" "00017F80FE112233445566") << false << false << 18 << 5 << 20
        << hex("FFA5120514" "00017F80FE112233445566");
}

void TestConfig::roundTrip()
{
    QFETCH(QByteArray, read);
    QFETCH(bool, mechanika);
    QFETCH(bool, polovinaDir);
    QFETCH(int, predzvaneni);
    QFETCH(int, poklesCas);
    QFETCH(int, reset);
    QFETCH(QByteArray, written);

    Controls c;
    // The controls start out different from anything a row expects.
    c.panel->setValue(ConfigField::Mechanika, mechanika ? 0 : 1);
    // A control that configToControls skipped would keep its starting value and fail below. The
    // starting times lie inside their ranges, so they are not clamped: a row that expects 3 starts
    // at 4, the others at 3.
    c.panel->setValue(ConfigField::PolovinaDir, polovinaDir ? 0 : 1);
    c.panel->setValue(ConfigField::Predzvaneni, predzvaneni == 3 ? 4 : 3);
    c.panel->setValue(ConfigField::PoklesZavor, poklesCas == 1 ? 2 : 1);
    c.panel->setValue(ConfigField::Reset, reset == 10 ? 11 : 10);

    ConfigImage image;
    for (int i = 0; i < read.size(); ++i)
        image[16 + i] = static_cast<std::uint8_t>(read[i]);
    // Taken before loading, because loading must leave even out-of-range bytes in the image as
    // they are; they change only at the write.
    const QByteArray readImage = exchanged(image);

    configToControls(image, *c.panel);
    QCOMPARE(exchanged(image), readImage);

    QCOMPARE(c.mechanikaBox->isChecked(), mechanika);
    QCOMPARE(c.polovinaDirBox->isChecked(), polovinaDir);
    QCOMPARE(c.predzvaneniEdit->text(), QString::number(predzvaneni));
    QCOMPARE(c.poklesCasEdit->text(), QString::number(poklesCas));
    QCOMPARE(c.resetEdit->text(), QString::number(reset));

    // Writes into the image that was read, which is what lets the bytes without a control keep
    // their contents.
    controlsToConfig(*c.panel, image);
    QCOMPARE(exchanged(image).toHex(' '), written.toHex(' '));
    QVERIFY(outsideUntouched(image));
}

// Rows that keep the focus write while the entry is still pending; the others leave the field
// first, and only they check shownAfterFocusLoss. A number above the range becomes the maximum;
// one below it, an empty field or text that is no whole number becomes the minimum.
void TestConfig::typedValue_data()
{
    QTest::addColumn<int>("field");  // configuration address of the time
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("keepFocus");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shownAfterFocusLoss");

    QTest::newRow("in range, focused") << 20 << "123" << true << 123 << "123";
    QTest::newRow("in range, left") << 20 << "123" << false << 123 << "123";
    QTest::newRow("above range, focused") << 20 << "250" << true << 200 << "200";
    QTest::newRow("above range, left") << 20 << "250" << false << 200 << "200";
    // Larger than an int can hold, yet it must still end at the maximum of 40.
    QTest::newRow("far above range, left") << 18 << "99999999999999" << false << 40 << "40";
    QTest::newRow("below range, focused") << 20 << "5" << true << 10 << "10";
    QTest::newRow("below range, left") << 18 << "1" << false << 3 << "3";
    QTest::newRow("negative, focused") << 19 << "-7" << true << 1 << "1";
    QTest::newRow("emptied, focused") << 19 << "" << true << 1 << "1";
    QTest::newRow("emptied, left") << 19 << "" << false << 1 << "1";
    QTest::newRow("sign alone, focused") << 18 << "-" << true << 3 << "3";
    QTest::newRow("sign alone, left") << 18 << "-" << false << 3 << "3";
    QTest::newRow("decimal point, focused") << 18 << "2.5" << true << 3 << "3";
    QTest::newRow("decimal comma, left") << 18 << "2,5" << false << 3 << "3";
    // As a number 50.5 would fit 10 to 200, but it is not whole, so the result is the minimum 10
    // and not 50.
    QTest::newRow("decimal within range, focused") << 20 << "50.5" << true << 10 << "10";
}

void TestConfig::typedValue()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(bool, keepFocus);
    QFETCH(int, stored);
    QFETCH(QString, shownAfterFocusLoss);

    Controls c;
    ConfigImage image;
    // Loads the start-up times 6, 2 and 40. No row expects its own field's start-up value, so a
    // lost entry cannot pass.
    configToControls(image, *c.panel);
    SpinEdit *edit = c.edit(field);
    QVERIFY(focusField(c, edit));

    clearAndType(edit, typed);
    // Signs, points and numbers out of range must stay as typed during editing; correction comes
    // only later.
    QCOMPARE(lineEditOf(edit)->text(), typed);

    if (!keepFocus) {
        c.mechanikaBox->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!edit->hasFocus());
        QCOMPARE(edit->text(), shownAfterFocusLoss);
    }

    // In the focused rows nothing has ended the editing yet, so currentValue has to work the value
    // out of the pending text, and the write has to store the same number.
    QCOMPARE(edit->currentValue(), stored);
    controlsToConfig(*c.panel, image);
    QCOMPARE(int(image[field]), stored);
}

void TestConfig::stepping_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");  // empty: start from the value set
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("how");  // "key" or "arrow"
    QTest::addColumn<int>("steps");    // positive up, negative down
    QTest::addColumn<int>("expected");

    QTest::newRow("Up key by one") << 19 << "" << 5 << "key" << 1 << 6;
    QTest::newRow("Down key by one") << 19 << "" << 5 << "key" << -1 << 4;
    // Three steps from 19 would give 22; the field must stop at 20 and not wrap round to its
    // minimum.
    QTest::newRow("Up key stops at maximum") << 19 << "" << 19 << "key" << 3 << 20;
    QTest::newRow("Down key stops at minimum") << 18 << "" << 4 << "key" << -3 << 3;
    QTest::newRow("up arrow by one") << 20 << "" << 100 << "arrow" << 1 << 101;
    QTest::newRow("down arrow by one") << 20 << "" << 100 << "arrow" << -1 << 99;
    QTest::newRow("up arrow stops at maximum") << 20 << "" << 199 << "arrow" << 2 << 200;
    QTest::newRow("down arrow stops at minimum") << 20 << "" << 11 << "arrow" << -2 << 10;
    // The typed 250 must first become 200, then step: Up stays at 200 and Down gives 199. Stepping
    // from the old value 40 would give 41 or 39.
    QTest::newRow("Up after typing beyond range") << 20 << "250" << 40 << "key" << 1 << 200;
    QTest::newRow("Down after typing beyond range") << 20 << "250" << 40 << "key" << -1 << 199;
}

void TestConfig::stepping()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(int, start);
    QFETCH(QString, how);
    QFETCH(int, steps);
    QFETCH(int, expected);

    Controls c;
    SpinEdit *edit = c.edit(field);
    edit->setValue(start);
    QVERIFY(focusField(c, edit));
    if (!typed.isEmpty())
        clearAndType(edit, typed);

    // Filled by hand from the widget's public properties, because initStyleOption is protected and
    // the style needs this description to place the arrows.
    QStyleOptionSpinBox opt;
    opt.initFrom(edit);
    opt.rect = edit->rect();
    opt.subControls = QStyle::SC_All;
    opt.buttonSymbols = edit->buttonSymbols();
    opt.frame = edit->hasFrame();
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;

    for (int i = 0; i < qAbs(steps); ++i) {
        if (how == QLatin1String("key")) {
            QTest::keyClick(edit, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
        } else {
            // The style decides where the arrows lie, so the click position is asked for instead
            // of assumed.
            const QRect button = edit->style()->subControlRect(
                QStyle::CC_SpinBox, &opt,
                steps > 0 ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, edit);
            QVERIFY(button.isValid());
            QTest::mouseClick(edit, Qt::LeftButton, {}, button.center());
        }
    }

    QCOMPARE(edit->currentValue(), expected);
    QCOMPARE(edit->text(), QString::number(expected));
}

void TestConfig::editsReachImageOnlyOnWrite()
{
    Controls c;
    ConfigImage image;
    configToControls(image, *c.panel);
    const QByteArray startup = exchanged(image);

    c.mechanikaBox->setChecked(true);
    c.polovinaDirBox->setChecked(true);
    // The 17 remains a pending entry with the focus still in its field, next to edits made by
    // calls. None of them may show in the image yet.
    QVERIFY(focusField(c, c.poklesCasEdit));
    clearAndType(c.poklesCasEdit, QStringLiteral("17"));
    c.predzvaneniEdit->setValue(30);
    QCOMPARE(exchanged(image), startup);

    controlsToConfig(*c.panel, image);
    // 0xF9 has both options on, 0x1E is 30, 0x11 is the typed 17 and 0x28 is the untouched 40.
    QCOMPARE(exchanged(image).toHex(' '),
             QByteArray::fromHex("F9001E1128" "0000000000000000000000").toHex(' '));
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
