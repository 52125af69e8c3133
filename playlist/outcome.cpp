#include "outcome.h"

Outcome Outcome::partial(const QString &message, const QStringList &names)
{
    return {Status::Partial, message, names};
}

Outcome Outcome::refused(const QString &message, const QStringList &names)
{
    return {Status::Refused, message, names};
}

Outcome Outcome::failed(const QString &message, const QStringList &names)
{
    return {Status::Failed, message, names};
}
