// The window icon's resources, linked the way the program links them: an
// object library, no Q_INIT_RESOURCE. A static library would let the linker
// drop the registration and leave every path below empty.
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QtTest>

class TestIcons : public QObject
{
    Q_OBJECT
private slots:
    void pngSizes_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 256})
            QTest::addRow("%d", size) << size;
    }
    void pngSizes()
    {
        QFETCH(int, size);
        const QImage image(QStringLiteral(":/icons/cz.navelo.NaveloCfg-%1.png").arg(size));
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 0);
    }
    void svgPresent()
    {
        QFile svg(QStringLiteral(":/icons/cz.navelo.NaveloCfg.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));
    }
    void iconPicksTheNearestSize()
    {
        QIcon icon;
        for (int size : {16, 32, 48, 256})
            icon.addFile(QStringLiteral(":/icons/cz.navelo.NaveloCfg-%1.png").arg(size), QSize(size, size));
        QCOMPARE(icon.availableSizes().size(), 4);
        QCOMPARE(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
        QCOMPARE(icon.pixmap(QSize(64, 64)).size(), QSize(64, 64));
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
