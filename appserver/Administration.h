#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <stdexcept>

// What a site's administrator does to operators, groups, branches and rights, each checked and
// done in one transaction. The commands of the server's program call these.
namespace Administration {

// Bad input or a state that refuses the change; the message says what, and nothing was written.
class Refusal : public std::runtime_error
{
public:
    explicit Refusal(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Passwords follow PasswordRules; a refused one is a Refusal saying why.
void addOperator(const QSqlDatabase &database, const QString &code, const QString &name,
                 const QString &password, int iterations);
// Also ends the operator's sessions.
void setPassword(const QSqlDatabase &database, const QString &code, const QString &password,
                 int iterations);
// Also ends the operator's sessions.
void setActive(const QSqlDatabase &database, const QString &code, bool active);
void addGroup(const QSqlDatabase &database, const QString &code, const QString &name);
void addMember(const QSqlDatabase &database, const QString &group, const QString &operatorCode);
// Appends the group to those guarding an authorization code ("LRCD": the first may block;
// "LCMR"), after the ones already there.
void addGuard(const QSqlDatabase &database, const QString &code, const QString &group);
// Lets the group's members grant the release of menus outside their target (kind 9).
void addGrantingGroup(const QSqlDatabase &database, const QString &group);
void addBranchRight(const QSqlDatabase &database, const QString &operatorCode,
                    const QString &branch);

// Lines "CDFILIAL;NMFILIAL;IDFILCENTPME;CDFILCENTPME" (S for a central, with no central of its
// own; N for a branch, with its central's code or none); blank lines and lines starting with '#'
// are skipped. Every line is checked before any is
// written; a branch already stored gets the file's name and central. The number of branches.
int importBranches(const QSqlDatabase &database, const QString &text);

// Lets the commands refuse before they ask for a password.
bool operatorExists(const QSqlDatabase &database, const QString &code);

void removeMember(const QSqlDatabase &database, const QString &group, const QString &operatorCode);
void removeBranchRight(const QSqlDatabase &database, const QString &operatorCode,
                       const QString &branch);

// What is stored, in code order; never a password hash.
struct OperatorEntry
{
    QString code;
    QString name;
    bool active = false;
    QStringList groups;
};
struct GroupEntry
{
    QString code;
    QString name;
    QStringList members;
    QStringList guards; // "LRCD 1": the authorization code and the group's place in its order
    bool mayAuthorize = false;
};
struct BranchRightEntry
{
    QString operatorCode;
    QString branch;
    QString branchName;
    bool isCentral = false;
};
QList<OperatorEntry> listOperators(const QSqlDatabase &database);
QList<GroupEntry> listGroups(const QSqlDatabase &database);
// Every operator's rights, or one operator's (who must exist).
QList<BranchRightEntry> listBranchRights(const QSqlDatabase &database,
                                         const QString &operatorCode = QString());

} // namespace Administration
