#pragma once

#include "host_export.h"

#include <QStringList>

class TNetConnection;

// The cost types of the cost service ("VLR18000.rdmCustProd", method getTiposCusto): their names
// in the service's order, for a combo box. The numbers are remembered so that NumeroTipoCusto
// turns a position of the last list into its cost-type number. dataModule is the platform's cost
// data module, which this host does not have; it is accepted and ignored.
//
// A failed call, a refused result (shown through CheckResultServ) or a packet without the fields
// NRTIPOCUSTO and NMTIPOCUSTO raises, and the remembered list is left as it was.
HOST_EXPORT QStringList ListaTipoCusto(TNetConnection *&conn, void *dataModule = nullptr);

// The cost-type number at a position (0-based) of the last list ListaTipoCusto returned; a
// position outside it raises EHostError.
HOST_EXPORT int NumeroTipoCusto(int position);
