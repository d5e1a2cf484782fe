#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

// A command a report's preview offers for one of its rows: the row of the data source whose
// line is under the mouse, or was clicked last; -1 when there is none.
struct ReportRowAction
{
    // The object name of the preview's entry.
    QString name;
    QString text;
    QKeySequence key;
    std::function<void(int row)> run;
};
