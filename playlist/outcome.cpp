/*
 * Builds the three outcomes that carry a message; `elsewhereMends` keeps its default of false.
 */
#include "outcome.h"

Outcome Outcome::partial(const QString &message)
{
    return {Status::Partial, message};
}

Outcome Outcome::refused(const QString &message)
{
    return {Status::Refused, message};
}

Outcome Outcome::failed(const QString &message)
{
    return {Status::Failed, message};
}
