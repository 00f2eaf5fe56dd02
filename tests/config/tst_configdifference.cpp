// The difference that `--verify` reports: what was written against what was
// read back, by key where the configuration file has one.

#include "ConfigDifference.h"
#include "ConfigImage.h"

#include <QtTest>

using Bytes = QMap<int, int>;
using D = ConfigDifference;

// Table columns store their values as QVariant, so the list type must be known to the meta-type
// system before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(QList<ConfigDifference>)

namespace {

// Both options on, 12, 7 and 150 s, and held bytes that look like frame bytes.
ConfigImage moduleImage(const Bytes &changes = {})
{
    ConfigImage image;
    const int bytes[16] = {0xF9, 0x5A, 12, 7, 150, 0x2A, 0x40, 0x24, 0x59, 0xFF, 0x30, 0x01, 0x80, 0x7F, 0xA5, 0x0D};
    for (int i = 0; i < 16; ++i)
        image[16 + i] = static_cast<std::uint8_t>(bytes[i]);
    // Applied after the base bytes, so a change replaces the byte at its absolute address. Without
    // changes the result is the image as written.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        image[it.key()] = static_cast<std::uint8_t>(it.value());
    return image;
}

} // namespace

class TestConfigDifference : public QObject
{
    Q_OBJECT
private slots:
    void between_data();
    void between();
};

void TestConfigDifference::between_data()
{
    QTest::addColumn<Bytes>("read");   // bytes that came back other than written
    QTest::addColumn<QList<ConfigDifference>>("found");

    QTest::newRow("the same") << Bytes{} << QList<D>{};
    // The entries are kind, key, address, value written and value read: the time at 19 went out as
    // 7 and came back as 9.
    QTest::newRow("a time") << Bytes{{19, 9}} << QList<D>{{D::Time, "pokles_zavor", 19, 7, 9}};
    // An option's values are 1 and 0, not the raw bits: 0xFB sets bit 1, which turns
    // mechanicke_zavory off.
    QTest::newRow("an option turned off") << Bytes{{16, 0xFB}}
                                          << QList<D>{{D::Option, "mechanicke_zavory", 16, 1, 0}};
    // 0x7F sets bits 1 and 2, so both options go off, and clears bit 7, which belongs to neither.
    // That bit alone adds the Byte entry, which carries the whole byte, 0xF9 against 0x7F.
    QTest::newRow("both options and an unused bit")
        << Bytes{{16, 0x7F}}
        << QList<D>{{D::Option, "mechanicke_zavory", 16, 1, 0}, {D::Option, "poloautomaticke_rizeni", 16, 1, 0},
                    {D::Byte, QString(), 16, 0xF9, 0x7F}};
    QTest::newRow("unused bits only") << Bytes{{16, 0x79}} << QList<D>{{D::Byte, QString(), 16, 0xF9, 0x79}};
    QTest::newRow("a held byte") << Bytes{{23, 0}} << QList<D>{{D::Byte, QString(), 23, 0x24, 0}};
    QTest::newRow("several, in address order")
        << Bytes{{31, 0x0E}, {20, 10}, {18, 40}}
        << QList<D>{{D::Time, "predzvaneni", 18, 12, 40}, {D::Time, "reset", 20, 150, 10},
                    {D::Byte, QString(), 31, 0x0D, 0x0E}};
    // 15 and 32 lie directly beside the exchanged range, so a comparison running one byte too far
    // at either end would fail here.
    QTest::newRow("bytes the module never exchanges") << Bytes{{15, 1}, {32, 1}, {255, 0}} << QList<D>{};
}

void TestConfigDifference::between()
{
    QFETCH(Bytes, read);
    QFETCH(QList<ConfigDifference>, found);
    const QList<ConfigDifference> got = ConfigDifference::between(moduleImage(), moduleImage(read));
    // Must come before the loop, which uses the positions of got to index found.
    QCOMPARE(got.size(), found.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QVERIFY2(got[i] == found[i], qPrintable(QStringLiteral("difference %1: %2 at %3, %4 -> %5")
                                                   .arg(i)
                                                   .arg(got[i].key)
                                                   .arg(got[i].address)
                                                   .arg(got[i].written)
                                                   .arg(got[i].read)));
    }
}

QTEST_GUILESS_MAIN(TestConfigDifference)
#include "tst_configdifference.moc"
