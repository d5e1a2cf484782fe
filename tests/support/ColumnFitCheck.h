#pragma once

#include <QStringList>

class QTableView;

// The shown columns of a list that are narrower than their heading or one of their values (with
// the check box, when the list's first column carries one), as "heading: needs N px of M", and
// "sideways scrolling" when the list scrolls sideways. Measured from the fonts and the style's
// metrics; the list is taken as shown, after its dialog has been laid out.
QStringList columnsCutOff(const QTableView &table);
