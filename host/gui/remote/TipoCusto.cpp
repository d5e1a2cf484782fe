/*
 * Fetches the cost types from the service and splits them into names, returned to the caller, and
 * numbers, kept in a shared list. Both are filled from the same rows in the same order, so a
 * position among the names finds its number. ListaTipoCusto() therefore has to succeed before
 * NumeroTipoCusto() can resolve a position.
 */
#include "remote/TipoCusto.h"

#include "net/CheckResultServ.h"
#include "net/TNetConnection.h"

#include "errors/HostError.h"

#include "core/ClientDataSet.h"

#include <QList>

namespace {

// Numbers of the last list, by position. The host's user-interface thread is the only user.
QList<int> &costTypeNumbers()
{
    static QList<int> numbers;
    return numbers;
}

} // namespace

QStringList ListaTipoCusto(TNetConnection *&conn, void * /*dataModule*/)
{
    if (!conn)
        throw EHostError(QStringLiteral("Não há conexão com o serviço de custos."));

    const Variant payload =
        CheckResultServ(conn->call(QStringLiteral("getTiposCusto"), {}), true, 0);

    TClientDataSet costTypes;
    costTypes.addField(QStringLiteral("NRTIPOCUSTO"), FieldType::Integer);
    costTypes.addField(QStringLiteral("NMTIPOCUSTO"), FieldType::Text, 50);
    try {
        costTypes.setData(payload);
    } catch (const std::exception &error) {
        throw EHostError(QStringLiteral("Lista de tipos de custo inválida: %1")
                             .arg(QString::fromUtf8(error.what())));
    }

    QStringList names;
    QList<int> numbers;
    TField *number = costTypes.FieldByName(QStringLiteral("NRTIPOCUSTO"));
    TField *name = costTypes.FieldByName(QStringLiteral("NMTIPOCUSTO"));
    // The two field objects are fetched once and read the record the data set currently stands on.
    for (costTypes.First(); !costTypes.Eof(); costTypes.Next()) {
        if (number->IsNull())
            throw EHostError(QStringLiteral("Lista de tipos de custo inválida: tipo de custo "
                                            "sem número (%1).")
                                 .arg(name->AsString()));
        numbers.append(number->AsInteger());
        names.append(name->AsString());
    }
    // Replaced only after the last row has passed, since a throw above must not disturb the
    // earlier list.
    costTypeNumbers() = numbers;
    return names;
}

int NumeroTipoCusto(int position)
{
    // For rows numbered 7 and 3, position 1 gives 3. Before the first successful list there are no
    // numbers, so every position is refused.
    const QList<int> &numbers = costTypeNumbers();
    if (position < 0 || position >= numbers.size())
        throw EHostError(QStringLiteral("Tipo de custo inválido: a posição %1 não está na lista "
                                        "de tipos de custo (%2 itens).")
                             .arg(position)
                             .arg(numbers.size()));
    return numbers[position];
}
