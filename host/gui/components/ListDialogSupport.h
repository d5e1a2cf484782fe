#pragma once

#include "dialogs/DialogLayer.h"

class QDialogButtonBox;
class QTableView;

// Shared by the lookup and multi-select dialogs.
void applyColumnWidths(QTableView *table, const DialogRequest &request);
void setPortugueseCaptions(QDialogButtonBox *buttons);
// Moves the view's current row like the key would, for keys typed into a search edit.
bool forwardNavigationKey(QTableView *table, QEvent *event);
