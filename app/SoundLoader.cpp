#include "SoundLoader.h"

#include "MessageBoxes.h"
#include "PlatformError.h"
#include "SoundImport.h"
#include "Texts.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

SoundLoader::SoundLoader(QWidget *parent) : m_dialog(new QFileDialog(parent))
{
    m_dialog->setObjectName(QStringLiteral("OpenDialog1"));
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: opening it then gives the program's own warning.
    m_dialog->setFileMode(QFileDialog::AnyFile);
    const QStringList filters = {Texts::wavFilesFilter(), Texts::allFilesFilter(), Texts::soundFilesFilter()};
    m_dialog->setNameFilters(filters);
    // Qt folds the double blanks of the filter captions; the list of file
    // types shows them as the module's tool always has.
    if (auto *types = m_dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < filters.size() && i < types->count(); ++i)
            types->setItemText(i, filters.at(i));
    }
    m_dialog->setDefaultSuffix(QStringLiteral("wav"));
    // Every format the import reads, the first time; after that the dialog
    // keeps the filter last used.
    m_dialog->selectNameFilter(filters.at(2));
}

std::optional<QString> SoundLoader::load(SoundImage &image)
{
    if (!m_lastName.isEmpty()) {
        m_dialog->selectFile(m_lastName);
        // Offered again and selected, so that a typed name replaces it.
        QTimer::singleShot(0, m_dialog, [this] {
            if (auto *name = m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->selectAll();
        });
    }
    MessageBoxes::fitOnScreen(m_dialog);
    if (m_dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = m_dialog->selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    m_lastName = chosen.first();
    const QString path = QDir::toNativeSeparators(QFileInfo(m_lastName).absoluteFilePath());

    // The import navelo-cli uses too: the same bytes for the module, the same caption.
    const SoundImportResult result = importSoundFile(m_lastName, image);
    switch (result.status) {
    case SoundImportResult::Loaded:
        m_loadedPath = path;
        m_loaded = result;
        return Texts::soundLengthCaption(result, QLocale());
    case SoundImportResult::OpenFailed:
        MessageBoxes::showWarning(Texts::fileOpenFailed(path));
        return std::nullopt;
    case SoundImportResult::UnknownFormat:
        MessageBoxes::showWarning(Texts::unknownSoundFormat(path));
        return std::nullopt;
    case SoundImportResult::Truncated:
        MessageBoxes::showWarning(Texts::soundFileDamaged(path, result.errorMessage));
        return std::nullopt;
    case SoundImportResult::Empty:
        MessageBoxes::showWarning(Texts::soundFileEmpty(path));
        return std::nullopt;
    case SoundImportResult::Cancelled:
        return std::nullopt;
    case SoundImportResult::ReadFailed:
        break;
    }
    throw PlatformError(result.damaged() ? Texts::soundFileDamaged(path, result.errorMessage)
                                         : Texts::soundFileUnreadable(path, Texts::systemReason(result.reason)));
}
