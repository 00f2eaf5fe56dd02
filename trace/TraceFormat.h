#pragma once

#include "ExchangeNote.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The line trace as text: a header of "# key value" lines, then one event a
// line, "<microseconds> <kind> ...", the time counted on a monotonic clock
// from the port's opening. The README describes it for those who read it.
namespace TraceFormat {

constexpr int Version = 1;

// The header's keys, in the order they are written.
struct Header
{
    QString program;    // "navelo-cli 1.0.0"
    QString port;       // "COM3", or the device when it was given by path
    QString device;
    QString pacing;     // "classic" or "fast"
    QString start;      // when the port opened, ISO 8601 with the zone and milliseconds
};

QByteArray headerText(const Header &header);

QString operationName(TransferEngine::Operation operation);
QString itemName(TransferEngine::Item item);
QString eventName(ExchangeNote::Event event);
QString pacingName(bool fast);

// The line of each kind, without its newline.
QByteArray sentLine(qint64 us, const QByteArray &bytes, const std::optional<ExchangeNote> &frame);
QByteArray receivedLine(qint64 us, const QByteArray &bytes);
QByteArray noteLine(qint64 us, const ExchangeNote &note);
QByteArray openLine(qint64 us, const QString &device);
QByteArray closeLine(qint64 us);

// One event read back.
struct Event
{
    enum class Kind { Sent, Received, Engine, Open, Close };
    qint64 us = 0;
    Kind kind = Kind::Sent;
    QByteArray bytes;                 // Sent, Received
    QString name;                     // Engine: the event's name; Open: the device
    QHash<QString, QString> fields;   // op, item, addr, try, pacing, outcome
};

struct Trace
{
    Header header;
    QList<Event> events;
};

// A trace read from text; on a line that is not one, nothing, with
// *errorLine its number (from 1).
std::optional<Trace> parse(const QByteArray &text, int *errorLine);

} // namespace TraceFormat
