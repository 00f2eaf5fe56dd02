// The input is a port number (its first four bytes, little-endian) and the
// settings file's bytes (the rest). Writing the number into a regular file
// must succeed; the number must read back; the file must keep its byte order
// mark and every line outside the value; and writing the same number again
// must change nothing. The same write into a read-only folder, done in
// place, must give the same bytes.
#include "FuzzCheck.h"
#include "PlatformError.h"
#include "SettingsFile.h"
#include "SettingsFuzz.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file as the units its text is made of, so that the comparison below
// sees whole UTF-16 characters.
struct Text
{
    QByteArray bom;
    std::vector<char16_t> units;
    QByteArray oddByte;  // a UTF-16 file's odd last byte
};

Text split(const QByteArray &bytes)
{
    Text text;
    const bool le = bytes.startsWith("\xff\xfe");
    const bool be = bytes.startsWith("\xfe\xff");
    if (le || be) {
        text.bom = bytes.left(2);
        qsizetype i = 2;
        for (; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<std::uint8_t>(bytes[i]);
            const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
            text.units.push_back(le ? char16_t(b << 8 | a) : char16_t(a << 8 | b));
        }
        text.oddByte = bytes.mid(i);
        return text;
    }
    text.bom = bytes.startsWith("\xef\xbb\xbf") ? bytes.left(3) : QByteArray();
    for (qsizetype i = text.bom.size(); i < bytes.size(); ++i)
        text.units.push_back(static_cast<std::uint8_t>(bytes[i]));
    return text;
}

// The old text minus one run plus another must give the new one: the removed
// run lies within one line (a value) and the inserted one holds nothing but
// what a value, a key line or a section header is written with.
void checkOnlyValueChanged(const QByteArray &before, const QByteArray &after)
{
    const Text old = split(before);
    const Text now = split(after);
    FUZZ_CHECK(old.bom == now.bom);
    FUZZ_CHECK(old.oddByte == now.oddByte);
    const std::size_t shorter = std::min(old.units.size(), now.units.size());
    std::size_t prefix = 0;
    while (prefix < shorter && old.units[prefix] == now.units[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (prefix + suffix < shorter && old.units[old.units.size() - 1 - suffix] == now.units[now.units.size() - 1 - suffix])
        ++suffix;
    for (std::size_t i = prefix; i < old.units.size() - suffix; ++i)
        FUZZ_CHECK(old.units[i] != u'\n' && old.units[i] != u'\r');
    const std::u16string allowed = u"[Options]COMserial=-0123456789\r\n";
    for (std::size_t i = prefix; i < now.units.size() - suffix; ++i)
        FUZZ_CHECK(allowed.find(now.units[i]) != std::u16string::npos);
}

// A file in a folder no new file can go in, so that writing it takes the
// in-place path. Root may create files anywhere: root's writes run as
// nobody (effective ids only, so libFuzzer can still save its findings).
class ReadOnlyFolder
{
public:
    ReadOnlyFolder()
        : m_folder(fuzzPath("read-only")), m_path(m_folder + QStringLiteral("/brodelCFG.ini"))
    {
        if (!QDir().mkpath(m_folder))
            std::abort();
        writeFile(m_path, QByteArray());
        // The temporary directory around it is root's alone.
        if (::chmod(QFile::encodeName(QFileInfo(m_folder).path()).constData(), 0755) != 0)
            std::abort();
        if (::geteuid() == 0) {
            if (::chown(QFile::encodeName(m_folder).constData(), Nobody, Nobody) != 0
                || ::chown(QFile::encodeName(m_path).constData(), Nobody, Nobody) != 0)
                std::abort();
        }
        if (::chmod(QFile::encodeName(m_folder).constData(), 0555) != 0)
            std::abort();
        asNobody([this] { m_reachable = ::faccessat(AT_FDCWD, QFile::encodeName(m_path).constData(), W_OK, AT_EACCESS) == 0; });
        if (!m_reachable)
            std::fprintf(stderr, "nobody cannot reach %s (a folder above it is closed): the in-place write goes untested\n",
                         qPrintable(m_path));
    }
    ~ReadOnlyFolder() { ::chmod(QFile::encodeName(m_folder).constData(), 0755); }

    const QString &path() const { return m_path; }
    bool reachable() const { return m_reachable; }

    // Runs write with nobody's rights where we are root.
    template<typename Write>
    void asNobody(Write write) const
    {
        const bool root = ::geteuid() == 0;
        if (root && (::setegid(Nobody) != 0 || ::seteuid(Nobody) != 0)) {
            static bool told = false;
            if (!told)
                std::fprintf(stderr, "cannot act as nobody: the in-place write goes untested\n");
            told = true;
        }
        try {
            write();
        } catch (...) {
            restore(root);
            throw;
        }
        restore(root);
    }

private:
    static constexpr uid_t Nobody = 65534;

    static void restore(bool root)
    {
        if (root && (::seteuid(0) != 0 || ::setegid(0) != 0))
            std::abort();
    }

    QString m_folder;
    QString m_path;
    bool m_reachable = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::uint32_t raw = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        raw |= std::uint32_t(data[i]) << (8 * i);
    const int port = static_cast<int>(raw);
    const std::size_t skip = size < 4 ? size : 4;
    const QByteArray before(reinterpret_cast<const char *>(data) + skip, static_cast<qsizetype>(size - skip));

    const QString path = fuzzPath("write.ini");
    writeFile(path, before);
    const SettingsFile settings(path);
    try {
        settings.writePortNumber(port);
    } catch (const PlatformError &) {
        FUZZ_CHECK(!"writing a regular file in a writable folder failed");
    }
    const QByteArray after = readFile(path);
    FUZZ_CHECK(settings.readPortNumber() == port);
    checkOnlyValueChanged(before, after);

    try {
        settings.writePortNumber(port);
    } catch (const PlatformError &) {
        FUZZ_CHECK(!"writing a regular file in a writable folder failed");
    }
    FUZZ_CHECK(readFile(path) == after);

    static const ReadOnlyFolder readOnly;
    if (!readOnly.reachable())
        return 0;
    writeFile(readOnly.path(), before);
    // Checked back as root: libFuzzer saves the input with our rights.
    bool failed = false;
    readOnly.asNobody([&] {
        try {
            SettingsFile(readOnly.path()).writePortNumber(port);
        } catch (const PlatformError &) {
            failed = true;
        }
    });
    FUZZ_CHECK(!failed && "writing a writable file in a read-only folder failed");
    FUZZ_CHECK(readFile(readOnly.path()) == after);
    return 0;
}
