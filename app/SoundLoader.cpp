#include "SoundLoader.h"

#include "MessageBoxes.h"
#include "PlatformError.h"
#include "Texts.h"
#include "WavImport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>

SoundLoader::SoundLoader(QWidget *parent) : m_dialog(new QFileDialog(parent))
{
    m_dialog->setObjectName(QStringLiteral("OpenDialog1"));
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: opening it then gives the program's own warning.
    m_dialog->setFileMode(QFileDialog::AnyFile);
    const QStringList filters = {QStringLiteral("WAV files  22050Hz, 8bit,Mono (*.wav)"),
                                 QStringLiteral("All files  (*.*)")};
    m_dialog->setNameFilters(filters);
    // Qt folds the double blanks of the filter captions; the list of file
    // types shows them as the module's tool always has.
    if (auto *types = m_dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < filters.size() && i < types->count(); ++i)
            types->setItemText(i, filters.at(i));
    }
    m_dialog->setDefaultSuffix(QStringLiteral("wav"));
}

std::optional<QString> SoundLoader::load(SoundImage &image)
{
    if (!m_lastName.isEmpty())
        m_dialog->selectFile(m_lastName);
    if (m_dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = m_dialog->selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    m_lastName = chosen.first();
    const QString path = QDir::toNativeSeparators(QFileInfo(m_lastName).absoluteFilePath());

    QFile file(m_lastName);
    // A folder is no file to read, as on Windows, where opening one fails.
    if (QFileInfo(m_lastName).isDir() || !file.open(QIODevice::ReadOnly)) {
        MessageBoxes::showWarning(Texts::fileOpenFailed(path));
        return std::nullopt;
    }
    const WavImportResult result = importWav(file, image);
    file.close();

    switch (result.status) {
    case WavImportResult::Loaded:
        return Texts::lengthCaption(result.finalIndex, QLocale());
    case WavImportResult::UnknownFormat:
        MessageBoxes::showWarning(Texts::unknownSoundFormat(path));
        return std::nullopt;
    case WavImportResult::ReadFailed:
        break;
    }
    throw PlatformError(result.errorMessage);
}
