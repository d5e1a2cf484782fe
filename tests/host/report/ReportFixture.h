#pragma once

#include "GuiTestFixture.h"
#include "PdfText.h"

#include "data/TClientDataSetSource.h"
#include "report/ReportJob.h"

#include "core/ClientDataSet.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// What the rows of the release report were chosen by, as its screen gives it.
QHash<QString, QString> releaseParameters();

// One report row: a branch's service in a month, with the fields a test looks at.
struct ReportRow
{
    QString central;
    QString branch;
    QString branchName;
    QString service;
    QString serviceName;
    double target = 0;
    double cost = 0;
    QString released = QStringLiteral("S");
    QString restricted = QStringLiteral("N");
    QString outside;
    int zeroCost = 0;
};

// Report rows in the report's own dataset (the report row layout, its index in use), a data
// source over them, a scratch folder and a readable form of what the outputs wrote.
class ReportFixture : public GuiTestFixture
{
protected:
    void SetUp() override;

    // Replaces the rows; they come in this order and the index orders them.
    void loadRows(const QList<ReportRow> &rows, const QString &title = QStringLiteral("Relatório"));
    ReportJob job(const QString &code = QStringLiteral("CDP31401"));
    QString scratch(const QString &name) const { return m_dir.filePath(name); }
    // A folder of this test holding one definition file with that text.
    QString definitionFolder(const QString &code, const QByteArray &text);

    static QStringList fileLines(const QString &path);
    // The lines of text, blanks squeezed, that contain needle.
    static QStringList linesWith(const QString &text, const QString &needle);

    TClientDataSet m_rows;
    TClientDataSetSource m_source {&m_rows};
    QTemporaryDir m_dir;
};
