/*
 * Holds one unowned pointer to the registered release screen, null until set.
 */
#include "release_report/ReleaseScreenLink.h"

namespace {

ReleaseScreenLink *g_link = nullptr;

} // namespace

void setReleaseScreenLink(ReleaseScreenLink *link)
{
    g_link = link;
}

ReleaseScreenLink *releaseScreenLink()
{
    return g_link;
}
