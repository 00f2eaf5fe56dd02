/*
 * Turns port traffic and engine notes into lines of text, and reads such text back into a Trace.
 * An event line is a decimal time in microseconds, a kind word and then tokens parted by single
 * spaces; parse() walks the same layout and gives up at the first line it cannot read. Writers and
 * parser share no table, so a change to a token's form has to be made on both sides. The name
 * functions supply the words for fields and engine events, and TraceSummary compares some of those
 * event words literally.
 */
#include "TraceFormat.h"

#include "OperationRecord.h"

namespace TraceFormat {

namespace {

const QByteArray Magic = QByteArrayLiteral("navelo-trace");

QByteArray field(const char *key, const QString &value)
{
    // The leading space lets fields be chained straight onto a line. A value must hold no space
    // itself, since parse() splits there and would take the remainder for another field.
    return QByteArray(" ") + key + '=' + value.toUtf8();
}

// Where the engine stood: every line it speaks of names the same four.
QByteArray itemFields(const ExchangeNote &note)
{
    return field("op", operationName(note.operation)) + field("item", itemName(note.item))
           + field("addr", QString::number(note.address)) + field("try", QString::number(note.attempt));
}

bool isHexByte(const QByteArray &token)
{
    // Finds where the bytes of a tx or rx line end: "4f" passes, while "op=read" is too long and
    // stops the run.
    if (token.size() != 2)
        return false;
    bool ok = false;
    token.toUInt(&ok, 16);
    return ok;
}

} // namespace

QByteArray headerText(const Header &header)
{
    QByteArray text = "# " + Magic + ' ' + QByteArray::number(Version) + '\n';
    auto line = [&](const char *key, const QString &value) { text += QByteArray("# ") + key + ' ' + value.toUtf8() + '\n'; };
    line("program", header.program);
    line("port", header.port);
    line("device", header.device);
    line("pacing", header.pacing);
    line("start", header.start);
    return text;
}

QString operationName(TransferEngine::Operation operation)
{
    using O = TransferEngine::Operation;
    // There is no default case, so a compiler that checks switches over enums can point out an
    // enumerator added without a word. None leaves the switch and becomes "-".
    switch (operation) {
    case O::VersionQuery:
        return QStringLiteral("version");
    case O::ConfigRead:
        return QStringLiteral("read");
    case O::ConfigWrite:
        return QStringLiteral("write");
    case O::SoundUpload:
        return QStringLiteral("upload");
    case O::None:
        break;
    }
    return QStringLiteral("-");
}

QString itemName(TransferEngine::Item item)
{
    using I = TransferEngine::Item;
    switch (item) {
    case I::Version:
        return QStringLiteral("version");
    case I::ConfigByte:
        return QStringLiteral("byte");
    case I::Erase:
        return QStringLiteral("erase");
    case I::Block:
        return QStringLiteral("block");
    case I::None:
        break;
    }
    return QStringLiteral("-");
}

QString eventName(ExchangeNote::Event event)
{
    using E = ExchangeNote::Event;
    switch (event) {
    case E::Begin:
        return QStringLiteral("begin");
    case E::Frame:
        return QStringLiteral("frame");
    case E::Taken:
        return QStringLiteral("taken");
    case E::Late:
        return QStringLiteral("late");
    case E::Doubtful:
        return QStringLiteral("doubtful");
    case E::Early:
        return QStringLiteral("early");
    case E::Spoiled:
        return QStringLiteral("spoiled");
    case E::Refused:
        return QStringLiteral("refused");
    case E::RanOut:
        return QStringLiteral("ran-out");
    case E::Stray:
        return QStringLiteral("stray");
    case E::End:
        return QStringLiteral("end");
    }
    // Reached by a value with no case above; parse() refuses an eng line whose name is empty.
    return QString();
}

QString pacingName(bool fast)
{
    return fast ? QStringLiteral("fast") : QStringLiteral("classic");
}

QByteArray sentLine(qint64 us, const QByteArray &bytes, const std::optional<ExchangeNote> &frame)
{
    // toHex(' ') writes the bytes 0x40 0x47 as "40 47", so each byte is a token of its own.
    // Without a frame note the line ends after the bytes.
    QByteArray line = QByteArray::number(us) + " tx " + bytes.toHex(' ');
    if (frame)
        line += itemFields(*frame);
    return line;
}

QByteArray receivedLine(qint64 us, const QByteArray &bytes)
{
    return QByteArray::number(us) + " rx " + bytes.toHex(' ');
}

QByteArray noteLine(qint64 us, const ExchangeNote &note)
{
    QByteArray line = QByteArray::number(us) + " eng " + eventName(note.event).toUtf8();
    switch (note.event) {
    case ExchangeNote::Event::Begin:
        return line + field("op", operationName(note.operation)) + field("pacing", pacingName(note.fast));
    // The answered flag wins over the outcome: outcomeName() is asked only when no answer was
    // noted.
    case ExchangeNote::Event::End:
        return line + field("op", operationName(note.operation))
               + field("outcome", note.answered ? QStringLiteral("done") : OperationRecord::outcomeName(note.outcome));
    default:
        return line + itemFields(note);
    }
}

QByteArray openLine(qint64 us, const QString &device)
{
    return QByteArray::number(us) + " open " + device.toUtf8();
}

QByteArray closeLine(qint64 us)
{
    return QByteArray::number(us) + " close";
}

std::optional<Trace> parse(const QByteArray &text, int *errorLine)
{
    Trace trace;
    bool magicSeen = false;
    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also drops the '\r' of a CRLF file. The line number is set before any check, so
        // every early return below carries it, and blank lines are counted too.
        const QByteArray line = lines.at(n).trimmed();
        *errorLine = n + 1;
        if (line.isEmpty())
            continue;
        // Header lines are taken wherever they stand; an unknown key is passed over and a repeated
        // one overwrites the earlier value.
        if (line.startsWith('#')) {
            const QByteArray rest = line.mid(1).trimmed();
            // Once trimmed, a key with an empty value has no space left, as in "# device", and
            // yields an empty string.
            const qsizetype space = rest.indexOf(' ');
            const QByteArray key = space < 0 ? rest : rest.left(space);
            const QString value = space < 0 ? QString() : QString::fromUtf8(rest.mid(space + 1).trimmed());
            Header &h = trace.header;
            if (key == Magic)
                magicSeen = true;
            else if (key == "program")
                h.program = value;
            else if (key == "port")
                h.port = value;
            else if (key == "device")
                h.device = value;
            else if (key == "pacing")
                h.pacing = value;
            else if (key == "start")
                h.start = value;
            continue;
        }
        // The magic line has to come before the first event, or the text is not taken for a trace.
        if (!magicSeen)
            return std::nullopt;
        const QList<QByteArray> tokens = line.split(' ');
        Event event;
        bool ok = false;
        event.us = tokens.value(0).toLongLong(&ok);
        if (!ok || tokens.size() < 2)
            return std::nullopt;
        const QByteArray &kind = tokens.at(1);
        // Index of the first token not yet used up. Each kind moves it past its own part, and
        // whatever remains must be fields.
        qsizetype next = 2;
        if (kind == "tx" || kind == "rx") {
            event.kind = kind == "tx" ? Event::Kind::Sent : Event::Kind::Received;
            // For "120 tx 40 47 op=version" this takes tokens 2 and 3 and leaves next at 4, on the
            // first field.
            for (; next < tokens.size() && isHexByte(tokens.at(next)); ++next)
                event.bytes += char(tokens.at(next).toUInt(nullptr, 16));
            if (event.bytes.isEmpty())
                return std::nullopt;
        } else if (kind == "eng") {
            event.kind = Event::Kind::Engine;
            event.name = QString::fromUtf8(tokens.value(2));
            if (event.name.isEmpty())
                return std::nullopt;
            next = 3;
        } else if (kind == "open") {
            event.kind = Event::Kind::Open;
            // A device name may contain spaces, so it is cut from the whole line: in "0 open COM3"
            // the match is at 1 and the name starts at 1 + 6 = 7. Moving next to the end keeps
            // pieces of the name from being read as fields.
            event.name = QString::fromUtf8(line.mid(line.indexOf(" open ") + 6));
            next = tokens.size();
        } else if (kind == "close") {
            event.kind = Event::Kind::Close;
        } else {
            return std::nullopt;
        }
        for (; next < tokens.size(); ++next) {
            const QByteArray &t = tokens.at(next);
            const qsizetype eq = t.indexOf('=');
            // Refuses a token with no '=' (-1) or with no key before it (0), which includes the
            // empty token left by a double space. The split is at the first '=', so a value may
            // contain more of them.
            if (eq <= 0)
                return std::nullopt;
            event.fields.insert(QString::fromUtf8(t.left(eq)), QString::fromUtf8(t.mid(eq + 1)));
        }
        trace.events.append(event);
    }
    // Text without a single event, such as an empty file, gets past the check in the loop and is
    // caught here.
    if (!magicSeen) {
        *errorLine = 1;
        return std::nullopt;
    }
    *errorLine = 0;
    return trace;
}

} // namespace TraceFormat
