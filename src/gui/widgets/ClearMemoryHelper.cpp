#include "gui/widgets/ClearMemoryHelper.h"

#include <QCoreApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ClearMemory()
{
#if defined(__GLIBC__)
    // After a large import or board most freed blocks sit in glibc's arenas; hand them back.
    malloc_trim(0);
#endif
    QCoreApplication::processEvents();
}
