/*
 * Drives the export of the call history. Run shows a non-native save dialog whose type filters
 * come from ExportFormat::all() in that order, so a filter's index in the list is also its
 * format's index, and then hands the chosen path and type to Export. Export runs
 * TLxHistoryExport::Run on a worker thread while a local event loop keeps the GUI thread serving
 * events. Meanwhile a timer copies the worker's percentage into the progress box. Only a Failed
 * status produces an error box.
 */
#include "TLxHistoryExportDialog.h"

#include "MessagePresenter.h"
#include "TLxHistoryExport.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// The name with its last extension replaced by extension.
QString withExtension(const QString &name, const QString &extension)
{
    // A name without a suffix is kept whole; otherwise only the part after the last dot is
    // replaced, so "a.tar.gz" with "csv" gives "a.tar.csv" and "calls" gives "calls.csv".
    const QFileInfo info(name);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return base + QLatin1Char('.') + extension;
}

} // namespace

bool TLxHistoryExportDialog::Run(QWidget *parent, const QString &databasePath)
{
    // Falls back to the home folder when the platform reports no documents folder or that folder
    // does not exist.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();

    QFileDialog dialog(parent, QStringLiteral("Export Log"), folder);
    dialog.setObjectName(QStringLiteral("dlgExportLog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const ExportFormat &format : ExportFormat::all())
        filters.append(format.nameFilter());
    dialog.setNameFilters(filters);
    // Index 1 of ExportFormat::all() is the preselected type; its filter, default suffix and the
    // CallHistory file name are set together so they agree.
    const ExportFormat &preselected = ExportFormat::all().at(1);
    dialog.selectNameFilter(preselected.nameFilter());
    dialog.setDefaultSuffix(preselected.extension());
    dialog.selectFile(QStringLiteral("CallHistory.") + preselected.extension());
    // The extension follows the type.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters](const QString &filter) {
        // filters is captured by copy, so the lambda looks up the same list the dialog shows; a
        // filter text not in it changes nothing.
        const int index = int(filters.indexOf(filter));
        if (index < 0)
            return;
        const QString extension = ExportFormat::all().at(index).extension();
        dialog.setDefaultSuffix(extension);
        const QStringList chosen = dialog.selectedFiles();
        // Only a selection with a file-name part is renamed; a bare folder path is left alone.
        if (!chosen.isEmpty() && !QFileInfo(chosen.first()).fileName().isEmpty())
            dialog.selectFile(withExtension(QFileInfo(chosen.first()).fileName(), extension));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const int index = int(filters.indexOf(dialog.selectedNameFilter()));
    // A selected filter that is not in the list falls back to the first format.
    const ExportFormat &format = ExportFormat::all().at(std::max(0, index));
    return Export(parent, databasePath, format.type(), dialog.selectedFiles().first());
}

bool TLxHistoryExportDialog::Export(QWidget *parent, const QString &databasePath, ExportFormat::Type type,
                                    const QString &target)
{
    QProgressDialog progress(QStringLiteral("Exporting the call history to %1...").arg(QFileInfo(target).fileName()),
                             QStringLiteral("Cancel"), 0, 100, parent);
    progress.setWindowTitle(QStringLiteral("Export Log"));
    progress.setMinimumDuration(300);
    // With autoClose and autoReset off, reaching 100 neither hides nor resets the box; it is
    // closed explicitly once the worker ends.
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    // canceled and percent are shared with the worker thread, hence atomic; result is written only
    // by the worker and read only after wait().
    std::atomic<bool> canceled = false;
    std::atomic<int> percent = 0;
    ExportResult result;
    QEventLoop loop;
    QThread *worker = QThread::create([&] {
        result = TLxHistoryExport::Run(databasePath, type, target, [&](qint64 done, qint64 total) {
            // Turns the counts into a percentage, e.g. 250 of 1000 gives 25, and a zero total
            // gives 100; returning false asks the export to stop.
            percent = total > 0 ? int(done * 100 / total) : 100;
            return !canceled;
        });
    });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] { canceled = true; });
    QTimer ticker;
    // The progress box is touched only on the GUI thread: this timer reads the worker's percent
    // every 100 ms.
    QObject::connect(&ticker, &QTimer::timeout, &progress, [&] { progress.setValue(percent); });
    ticker.start(100);
    worker->start();
    // Telephony events keep being handled while the file is written.
    loop.exec();
    // The finished signal has quit the loop; wait() makes sure the thread has fully ended before
    // it is deleted and result is read.
    worker->wait();
    delete worker;
    ticker.stop();
    progress.close();

    if (result.status == ExportResult::Status::Failed) {
        showError(result.message.isEmpty() ? QStringLiteral("%1 could not be written.").arg(target) : result.message);
        return false;
    }
    // Any status other than Failed shows no box, and ok() decides the answer.
    return result.ok();
}
