/*
 * Shared fixture for the export tests: a column index for each call-history field, two sample rows
 * with nulls, unicode and a 300-character comment, and helpers to write them and read them back.
 * writeFile builds an ExportTable over the rows, opens the main file and, when the format needs
 * one, its memo file, then hands both to ExportWriter. readJson runs an external Python reader and
 * parses the JSON it prints, and hasPythonModule lets a test skip when the reader's module is
 * missing.
 */
#pragma once

#include "ExportTable.h"
#include "ExportWriter.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A small call history to export and the independent readers that read the
// files back.
namespace ExportFixture {

// Positions must match the order of ExportTable::callHistoryColumns(), since tests index both
// written fields and read-back cells by these values.
enum Column {
    CallHistID, EventTime, CallID, CallerName, CallerNbr, CalledName, CalledNbr, Trunk, Account,
    Comment, Posted, Connected, Inbound, TimeRing, TimeHold, TimeCall, Extension, Appearance,
    CancelCallWaiting, ForceLocal, ForceLongDist, ForceExternal, DestAddress,
};

inline QDateTime duration(int seconds)
{
    // Durations are times of day on 1899-12-30, day zero of serial dates, so 3723 seconds becomes
    // 01:02:03. QTime::addSecs wraps at midnight, so a duration must be under a day.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0).addSecs(seconds));
}

// Longer than 255 characters, with the characters text formats quote.
inline QString longComment()
{
    QString text = QStringLiteral("Called back about the \"blue\" invoice, order 7, line 3; ");
    // The opening sentence has 55 characters and each added sentence 49, so five additions give
    // exactly 300.
    while (text.size() < 300)
        text += QStringLiteral("asked for a credit note and a new delivery date. ");
    return text;
}

inline QList<QVariantList> rows()
{
    // A null QVariant marks an empty field; each format must write it as empty and not as 0 or "".
    const QVariant null;
    return {
        {1, QDateTime(QDate(2026, 12, 12), QTime(14, 5, 9)), QStringLiteral("0000002A"),
         QStringLiteral("Zoë Ångström"), QStringLiteral("5551234"), null, QStringLiteral("201"), 3, null,
         longComment(), false, true, true, duration(12), duration(0), duration(65), null,
         QStringLiteral("201"), false, true, false, false, QStringLiteral("5551234")},
        {2, QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0)), QStringLiteral("0000002B"), null, null,
         QStringLiteral("Front desk"), QStringLiteral("5550000"), null, QStringLiteral("A-17"), null, false,
         false, false, duration(30), null, duration(3723), null, QStringLiteral("202"), true, false, true,
         true, QStringLiteral("5550000")},
    };
}

// Runs the reader; its standard output parsed as JSON.
inline QJsonDocument readJson(const QString &program, const QStringList &arguments)
{
    QProcess reader;
    reader.start(program, arguments);
    // A timeout or a nonzero exit returns an empty document, whose object() is empty, so the
    // caller's comparisons fail rather than crash.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning().noquote() << program << "failed:" << reader.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput());
}

inline bool hasPythonModule(const QString &module)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import ") + module});
    // The import succeeds, and python3 exits normally with 0, only when the module is installed.
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit
        && python.exitCode() == 0;
}

// Writes the rows in `type` to `path` (and its memo file); the result.
inline ExportResult writeFile(ExportFormat::Type type, const QString &path,
                              const QList<QVariantList> &tableRows = rows())
{
    const ExportFormat &format = ExportFormat::of(type);
    ExportRowList source(tableRows);
    const ExportTable table(QStringLiteral("tblCallHist"), ExportTable::callHistoryColumns(), &source);
    QFile main(path);
    QFile companion(format.companionPath(path));
    // The main file is created even if the memo file then fails to open.
    if (!main.open(QIODevice::WriteOnly))
        return {ExportResult::Status::Failed, main.errorString()};
    // The memo file is opened only when the format needs one for these columns. An unopened QFile
    // is still passed to the writer.
    if (format.needsCompanion(table.columns()) && !companion.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return {ExportResult::Status::Failed, companion.errorString()};
    return ExportWriter::write(type, table, &main, &companion);
}

} // namespace ExportFixture
