// The input is the settings file's bytes. Reading must not fail, change the
// file, or give more than the profile functions' buffer holds, and where the
// 64 KiB read chunk ends must not change what is read.
#include "FuzzCheck.h"
#include "SettingsFile.h"
#include "SettingsFuzz.h"

#include <cstdint>

namespace {

struct Reading
{
    QString port;
    QString device1;
    QString device10;
    int number = 0;

    bool operator==(const Reading &other) const
    {
        return port == other.port && device1 == other.device1 && device10 == other.device10 && number == other.number;
    }
};

Reading readAll(const SettingsFile &settings)
{
    Reading r;
    r.port = settings.readString(QStringLiteral("Options"), QStringLiteral("COMserial"));
    r.device1 = settings.portDevice(1);
    r.device10 = settings.portDevice(10);
    r.number = settings.readPortNumber();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString path = fuzzPath("read.ini");
    writeFile(path, bytes);
    const SettingsFile settings(path);

    const Reading plain = readAll(settings);
    FUZZ_CHECK(plain.port.size() <= 2047 && plain.device1.size() <= 2047 && plain.device10.size() <= 2047);
    FUZZ_CHECK(plain.number == SettingsFile::parseInteger(plain.port));
    FUZZ_CHECK(readFile(path) == bytes);

    // A comment line in front that puts the end of the first read chunk in
    // the middle of the input. A byte order mark would no longer be one there.
    if (!startsWithByteOrderMark(bytes)) {
        const qsizetype length = qMax<qsizetype>(4, 64 * 1024 - bytes.size() / 2);
        const QByteArray shifted = "; " + QByteArray(length - 3, 'x') + '\n' + bytes;
        writeFile(path, shifted);
        FUZZ_CHECK(readAll(settings) == plain);
    }
    return 0;
}
