#pragma once

#include "appserver/MonthMenus.h"
#include "appserver/StoredTextFit.h"

#include "core/DataPacket.h"

#include <QDate>

#include <vector>

// The release service's packets, empty with their fields (from the layouts the client's datasets
// are declared with, RowLayouts.h) or with one more row.
namespace ReleasePackets {

// The report row: result-row fields with IDCARDLIBAGRE after DTMESSTRING. The cost check's
// element 0 uses it too, since the client loads that log into the report's dataset.
DataPacket reportLayout();
DataPacket clearedLayout();
DataPacket monthLayout();
DataPacket serviceLayout();
DataPacket groupLayout();
DataPacket costTypeLayout();

// Where the texts of a menu's rows are stored, for the cut of texts longer than their fields.
QList<StoredTextFit::StoredText> menuTexts(const MonthMenu &menu);
void appendReportRow(DataPacket &packet, const MonthMenu &menu, QDate month);
void appendClearedRow(DataPacket &packet, const MonthMenu &menu);

} // namespace ReleasePackets
