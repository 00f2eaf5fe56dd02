/*
 * Builds a table with one row per port and drives a BenchRow behind each, all with the same copy
 * of the job. The buttons and the check box call into the rows; the rows answer with changed,
 * which redraws their line through showRow(), and finished, which counts the job and writes it to
 * the record. A row's place in m_rows equals its table index, and the handlers rely on that, so
 * rows must not be sorted, moved or removed. The rows are children of the window and end with it.
 */
#include "BenchWindow.h"

#include "BenchRow.h"
#include "JobResult.h"
#include "JobTexts.h"
#include "MessageBoxes.h"
#include "SettingsFile.h"
#include "WindowLog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels set in the constructor. ColumnCount stands last so that
// it equals the number of columns: Name is 0, Buttons is 7, and ColumnCount is 8.
enum Column { Name, Device, Firmware, Step, Progress, Result, Reason, Buttons, ColumnCount };

const QString BenchSection = QStringLiteral("Bench");

// White on green or red, as the main window's result line.
QString resultStyle(BenchRow::Result result)
{
    switch (result) {
    case BenchRow::Result::Passed:
        return QStringLiteral("QLabel { color: white; background: #1a7f37; font-weight: bold; }");
    case BenchRow::Result::Failed:
        return QStringLiteral("QLabel { color: white; background: #c62828; font-weight: bold; }");
    case BenchRow::Result::None:
        break;
    }
    // An empty style sheet takes away the colour of the previous result when a row starts anew.
    return QString();
}

} // namespace

// The job is copied, but the log is held by reference and must outlive the window. The table has
// to exist before addRow() runs, and the column widths are set after it, once the cells have their
// content.
BenchWindow::BenchWindow(const QList<PortEntry> &ports, const JobTemplate &job, bool fast, WindowLog &log,
                         QWidget *parent)
    : QWidget(parent, Qt::Window), m_job(job), m_fast(fast), m_log(log)
{
    setObjectName(QStringLiteral("BenchWindow1"));
    setWindowTitle(JobTexts::benchTitle());
    // Closing deletes the window, so it must be created with new, and its owner must not use a
    // plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    // The job, read-only: what every row writes.
    auto *jobLine = new QLabel(JobTexts::benchJob(job.origin) + QStringLiteral("\n") + JobTexts::valuesLine(job.values), this);
    jobLine->setObjectName(QStringLiteral("LBbenchJob"));
    jobLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(jobLine);
    auto *soundLine = new QLabel(job.sound ? JobTexts::benchSound(QFileInfo(job.soundPath).fileName(),
                                                                   job.soundImport.uploadedSeconds,
                                                                   QString::fromLatin1(job.soundImport.sha256.toHex()),
                                                                   QLocale())
                                           : JobTexts::benchNoSound(),
                                 this);
    soundLine->setObjectName(QStringLiteral("LBbenchSound"));
    soundLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The line itself shows only the file's name; the full path is here.
    soundLine->setToolTip(job.soundPath);
    layout->addWidget(soundLine);

    m_table = new QTableWidget(int(ports.size()), ColumnCount, this);
    m_table->setObjectName(QStringLiteral("TBbench"));
    m_table->setHorizontalHeaderLabels({JobTexts::columnName(), JobTexts::columnDevice(), JobTexts::columnFirmware(),
                                        JobTexts::columnStep(), JobTexts::columnProgress(), JobTexts::columnResult(),
                                        JobTexts::columnReason(), QString()});
    m_table->verticalHeader()->hide();
    // The cells are for display only; the name is edited in a line edit placed over its cell.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(Reason, QHeaderView::Stretch);
    layout->addWidget(m_table, 1);

    auto *controls = new QHBoxLayout;
    auto *startAllButton = new QPushButton(JobTexts::startAll(), this);
    startAllButton->setObjectName(QStringLiteral("BTstartAll"));
    connect(startAllButton, &QPushButton::clicked, this, &BenchWindow::startAll);
    auto *stopAllButton = new QPushButton(JobTexts::stopAll(), this);
    stopAllButton->setObjectName(QStringLiteral("BTstopAll"));
    connect(stopAllButton, &QPushButton::clicked, this, &BenchWindow::stopAll);
    m_autoStart = new QCheckBox(JobTexts::startWhenAnswers(), this);
    m_autoStart->setObjectName(QStringLiteral("CBautoStart"));
    // toggled also comes when the code changes the box, which is how stopAll() switches the rows'
    // timers off.
    connect(m_autoStart, &QCheckBox::toggled, this, &BenchWindow::setAutoStart);
    m_counters = new QLabel(m_tally.text(), this);
    m_counters->setObjectName(QStringLiteral("LBcounters"));
    auto *reset = new QPushButton(JobTexts::resetCounters(), this);
    reset->setObjectName(QStringLiteral("BTresetCounters"));
    connect(reset, &QPushButton::clicked, this, [this] {
        m_tally.reset();
        m_counters->setText(m_tally.text());
    });
    controls->addWidget(startAllButton);
    controls->addWidget(stopAllButton);
    controls->addWidget(m_autoStart);
    controls->addStretch(1);
    controls->addWidget(m_counters);
    controls->addWidget(reset);
    layout->addLayout(controls);

    // Rows are added in index order, which keeps m_rows in step with the table.
    for (int i = 0; i < ports.size(); ++i)
        addRow(i, ports[i]);
    // This fits the columns to what they hold now; those whose content grows during a job get
    // their widths by hand below.
    m_table->resizeColumnsToContents();
    // The widest result and step fit before any row ran.
    const QFontMetrics metrics(font());
    QFont bold = font();
    bold.setBold(true);
    // Measured in bold, because resultStyle() shows the result in bold.
    m_table->setColumnWidth(Result, QFontMetrics(bold).horizontalAdvance(JobTexts::passed()) + 24);
    // A place's name as "Místo 12" fits; a longer one scrolls in its field.
    m_table->setColumnWidth(Name, std::max({metrics.horizontalAdvance(JobTexts::namePlaceholder()),
                                            metrics.horizontalAdvance(JobTexts::columnName()),
                                            metrics.averageCharWidth() * 12})
                                      + 16);
    m_table->setColumnWidth(Step, metrics.horizontalAdvance(JobTexts::rowWaiting()) + 24);
    m_table->setColumnWidth(Progress, metrics.horizontalAdvance(QStringLiteral("100 %  zbývá 0:00")) + 24);
    m_table->horizontalHeader()->setSectionResizeMode(Reason, QHeaderView::Stretch);
    // The reason column gets room for a failure's usual words, as far as the
    // screen allows; the whole reason is in its tooltip.
    int width = std::max(metrics.horizontalAdvance(JobTexts::columnReason()), metrics.averageCharWidth() * 40);
    // Adds up the other columns; the reason column stretches, so its current width says nothing
    // about the room it needs.
    for (int column = 0; column < ColumnCount; ++column) {
        if (column != Reason)
            width += m_table->columnWidth(column);
    }
    // Around the columns come the table's frame on both sides, the layout's margins and the
    // vertical scroll bar, which is counted even while it is hidden so that its appearance takes
    // no room from the reason.
    const QMargins margins = layout->contentsMargins();
    width += 2 * m_table->frameWidth() + m_table->verticalScrollBar()->sizeHint().width() + margins.left()
             + margins.right();
    // The parent's screen is preferred, as this window has not been shown yet; without a parent
    // its own screen is used.
    if (const QScreen *shown = parent ? parent->screen() : screen())
        width = std::min(width, shown->availableGeometry().width());
    // A fixed part for the lines above and below the table, plus 40 pixels a row: three ports give
    // 240.
    resize(width, 120 + 40 * int(ports.size()));
}

BenchWindow::~BenchWindow()
{
    // The rows' jobs end with their lines, nothing more is told.
    for (BenchRow *row : std::as_const(m_rows))
        disconnect(row, nullptr, this, nullptr);
}

// Makes the row object, its cells and their connections. The row must be in m_rows and every cell
// filled before showRow() is called at the end, since that reads them all without a check.
void BenchWindow::addRow(int index, const PortEntry &port)
{
    const QString key = BenchRow::nameKey(port);
    auto *row = new BenchRow(port, SettingsFile().readString(BenchSection, key), this);
    m_rows << row;

    auto *name = new QLineEdit(row->name(), m_table);
    name->setObjectName(QStringLiteral("LEname%1").arg(index + 1));
    name->setPlaceholderText(JobTexts::namePlaceholder());
    connect(name, &QLineEdit::editingFinished, this, [row, name, key] {
        // editingFinished comes on Enter and again when the field loses the focus, so the settings
        // file is written only if the name really changed.
        if (name->text() == row->name())
            return;
        row->setName(name->text());
        SettingsFile().writeString(BenchSection, key, name->text());
    });
    m_table->setCellWidget(index, Name, name);
    // A table has no item in a cell until one is set, and showRow() writes into these directly.
    // The remaining columns hold widgets instead.
    for (const int column : {Device, Firmware, Step, Reason})
        m_table->setItem(index, column, new QTableWidgetItem);
    m_table->item(index, Device)->setText(port.path);
    m_table->item(index, Device)->setToolTip(port.storedDevice());
    auto *bar = new QProgressBar(m_table);
    bar->setObjectName(QStringLiteral("PBrow%1").arg(index + 1));
    bar->setRange(0, 100);
    bar->setValue(0);
    m_table->setCellWidget(index, Progress, bar);
    auto *result = new QLabel(m_table);
    result->setObjectName(QStringLiteral("LBresult%1").arg(index + 1));
    result->setAlignment(Qt::AlignCenter);
    m_table->setCellWidget(index, Result, result);

    auto *buttons = new QWidget(m_table);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    auto *start = new QPushButton(JobTexts::startRow(), buttons);
    // showRow() looks the button up by this name, which counts from 1: index 0 is BTstart1. Change
    // both together.
    start->setObjectName(QStringLiteral("BTstart%1").arg(index + 1));
    // Whether the job started is not looked at here: if the port does not open, the row puts the
    // reason in its own line.
    connect(start, &QPushButton::clicked, this, [this, row] { row->start(m_job, m_fast); });
    auto *stop = new QPushButton(JobTexts::stopRow(), buttons);
    stop->setObjectName(QStringLiteral("BTstop%1").arg(index + 1));
    connect(stop, &QPushButton::clicked, row, &BenchRow::stop);
    buttonLayout->addWidget(start);
    buttonLayout->addWidget(stop);
    m_table->setCellWidget(index, Buttons, buttons);

    // The index is captured by value, so it stays right only while the table keeps its order.
    connect(row, &BenchRow::changed, this, [this, index] { showRow(index); });
    connect(row, &BenchRow::finished, this, [this, row](const JobResult &r) { rowFinished(row, r); });
    showRow(index);
}

void BenchWindow::showRow(int index)
{
    const BenchRow *row = m_rows.at(index);
    m_table->item(index, Firmware)->setText(row->firmware());
    m_table->item(index, Step)->setText(row->step());
    m_table->item(index, Reason)->setText(row->reason());
    m_table->item(index, Reason)->setToolTip(row->reason());
    auto *bar = qobject_cast<QProgressBar *>(m_table->cellWidget(index, Progress));
    bar->setValue(row->percent());
    // Qt replaces %p with the bar's percentage, so 45 shows as "45 %". Once the row has a caption
    // of its own, that is shown instead.
    bar->setFormat(row->progressCaption().isEmpty() ? QStringLiteral("%p %") : row->progressCaption());
    auto *result = qobject_cast<QLabel *>(m_table->cellWidget(index, Result));
    result->setStyleSheet(resultStyle(row->result()));
    result->setText(row->result() == BenchRow::Result::Passed   ? JobTexts::passed()
                    : row->result() == BenchRow::Result::Failed ? JobTexts::failed()
                                                                : QString());
    const bool running = row->isRunning();
    auto *buttons = m_table->cellWidget(index, Buttons);
    // Only the start button follows the job; the stop button stays enabled.
    buttons->findChild<QPushButton *>(QStringLiteral("BTstart%1").arg(index + 1))->setEnabled(!running);
}

QStringList BenchWindow::runningRows() const
{
    QStringList names;
    for (const BenchRow *row : m_rows) {
        if (row->isRunning())
            names << row->label();
    }
    return names;
}

void BenchWindow::startAll()
{
    // A row that is running already or whose port does not open refuses by itself, and the others
    // start all the same.
    for (BenchRow *row : std::as_const(m_rows))
        row->start(m_job, m_fast);
}

void BenchWindow::stopAll()
{
    // The box goes off before the jobs are stopped: with the timers still on, an armed row could
    // find a module and start the job again.
    m_autoStart->setChecked(false);
    for (BenchRow *row : std::as_const(m_rows))
        row->stop();
}

void BenchWindow::setAutoStart(bool on)
{
    // Each row keeps its own copy of the job for the modules its probes find.
    for (BenchRow *row : std::as_const(m_rows))
        row->setAutoStart(on, m_job, m_fast);
}

// The row's line in the record, its result in the counters; a record that
// cannot be written is said in the row, never in a box.
void BenchWindow::rowFinished(BenchRow *row, const JobResult &result)
{
    m_tally.add(result.passed());
    m_counters->setText(m_tally.text());
    const SystemReason failure =
        m_log.record().appendJob(result, m_job, {row->port().path, row->port().path, row->label(),
                                                 identifyPort(row->port().path, {row->port()})});
    if (!failure.isNone()) {
        // Finds the table line from the row's place in m_rows.
        const int index = int(m_rows.indexOf(row));
        // The row emits changed before finished, so showRow() has already filled this cell and
        // does not overwrite the text now. It stays until the row's next change.
        m_table->item(index, Reason)->setText(WindowLog::failureText(m_log.record().path(), failure));
    }
}

void BenchWindow::closeEvent(QCloseEvent *event)
{
    const QStringList running = runningRows();
    // With no row running there is no question. Any answer but Yes keeps the window open and
    // leaves the jobs alone.
    if (!running.isEmpty()
        && MessageBoxes::showConfirmation(JobTexts::confirmCloseBench(running), MessageBoxes::Answer::No)
               != MessageBoxes::Answer::Yes) {
        event->ignore();
        return;
    }
    m_autoStart->setChecked(false);
    stopAll();
    // The window is then deleted because of WA_DeleteOnClose, and the rows, as its children, go
    // with it.
    event->accept();
}
