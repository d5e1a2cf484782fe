#pragma once

#include "host_export.h"
#include "report/ReportJob.h"

#include <QString>

// The four outputs of a report screen. Each loads the job's definition afresh (a missing or
// unreadable file shows "Arq_Rel_Err" and outputs nothing; a malformed one names the file and
// the fault), reads the rows as the data source shows them, and asks the user through the dialog
// layer. A failure is shown once and raised as an EHostError already shown, so the handler that
// called ends there; nothing half written is left behind.
class HOST_EXPORT ReportEngine
{
public:
    // The title a definition gives its report, for the title list's first entry; the report
    // code when the definition cannot be read (its failure shows at the first output).
    static QString defaultTitle(const QString &reportCode, const QString &reportsDir);

    // The printer dialog, then the printer.
    void print(const ReportJob &job);
    // A preview window with the pages; the user may zoom and print from it.
    void preview(const ReportJob &job);
    // A save dialog offering PDF (the default) and CSV; the file of the chosen type.
    void saveAs(const ReportJob &job);
    // A save dialog for a UTF-8 text file with aligned columns.
    void saveAsText(const ReportJob &job);

    // The path of the last file written by saveAs or saveAsText (empty before).
    QString lastSavedFile() const { return m_lastSaved; }

private:
    QString m_lastSaved;
};
