// navelo-ts-check: fails when a text of the program has no translation in a
// Qt Linguist file, or when a translation lost or gained a placeholder.
// The build runs it on a copy of the translation that lupdate has brought up
// to date with the sources, so a new or changed text stops the build until
// it is translated.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    QString translationType;
    QString location;
};

QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%(\\d{1,2})"));
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: navelo-ts-check FILE.ts\n";
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        err << file.fileName() << ": " << file.errorString() << '\n';
        return 2;
    }

    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    int checked = 0;
    int faults = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("context")) {
            context.clear();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            message = Message{context, {}, {}, {}, {}};
        } else if (name == QLatin1String("location")) {
            // lupdate writes the source's path relative to the .ts file.
            if (message.location.isEmpty()) {
                const QString source = xml.attributes().value(QLatin1String("filename")).toString();
                message.location = QDir::cleanPath(QFileInfo(file).dir().absoluteFilePath(source)) + QLatin1Char(':')
                                   + xml.attributes().value(QLatin1String("line")).toString();
            }
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            message.translationType = xml.attributes().value(QLatin1String("type")).toString();
            message.translation = xml.readElementText();
            // Texts that are gone from the sources need no translation.
            if (message.translationType == QLatin1String("vanished")
                || message.translationType == QLatin1String("obsolete"))
                continue;
            ++checked;
            const QString where = message.location.isEmpty() ? file.fileName() : message.location;
            if (message.translation.isEmpty() || message.translationType == QLatin1String("unfinished")) {
                err << where << ": no translation for \"" << oneLine(message.source) << "\" (" << message.context
                    << ")\n";
                ++faults;
            } else if (placeholders(message.source) != placeholders(message.translation)) {
                err << where << ": the translation of \"" << oneLine(message.source)
                    << "\" does not carry the same %N placeholders\n";
                ++faults;
            }
        }
    }
    if (xml.hasError()) {
        err << file.fileName() << ':' << xml.lineNumber() << ": " << xml.errorString() << '\n';
        return 2;
    }
    if (faults > 0) {
        err << faults << " of " << checked << " texts need work in " << file.fileName() << '\n';
        return 1;
    }
    return 0;
}
