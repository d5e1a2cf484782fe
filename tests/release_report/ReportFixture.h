#pragma once

#include "OpenReportProbe.h"
#include "PdfText.h"
#include "RecordingReleaseService.h"
#include "ReleaseScreenFixture.h"

#include "core/DataPacket.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TfrmLiberaCardProd;
class TfrmRelCardNLib;

// Tests of the report screen, opened over a release screen with a valid choice: central "0100",
// all branches and services, May 2024, logged in as ADMIN at the demo server.
class ReportTest : public ReleaseScreenTest
{
protected:
    void SetUp() override;

    // The release screen with the choice above, validated, its connection open.
    TfrmLiberaCardProd &releaseScreen() { return *m_screen; }

    // Opens the report as the release screen does and runs action while it is open; returns
    // when it has been closed. Log mode opens on its preview, which is answered here.
    void openReport(bool logMode, const DataPacket &rows, const OpenReportProbe::Action &action);

    // A file name in the test's own folder.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    TfrmLiberaCardProd *m_screen = nullptr;
    QTemporaryDir m_dir;
};

// The lines of a text file.
QStringList fileLines(const QString &file);
// The branch codes of the group headings ("Filial: 0001 - ..."), in the order they appear.
QStringList branchHeadings(const QString &text);

// Report rows as the service sends them, out of index order: branch 0003 (released), 0001
// (released), 0002 (not released); the client's fields hold the service's own values.
DataPacket reportRows();
inline const QString monthMask = QStringLiteral("05/2024");
inline const QString printTitle = QStringLiteral("Liberação de cardápio");
