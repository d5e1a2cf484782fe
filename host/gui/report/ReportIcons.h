#pragma once

#include <QIcon>

class QStyle;

enum class ReportIconKind { Print, Preview, SaveAs, Cancel };

// The report bar's icons: the desktop theme's when it has them, drawn ones otherwise, so that the
// 21-pixel buttons never fall back to a text that does not fit.
QIcon reportIcon(ReportIconKind kind, const QStyle *style);
