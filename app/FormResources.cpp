/*
 * Registers the compiled-in forms resource with Qt, once per run.
 */
#include "app/FormResources.h"

#include <QtGlobal>

void initFormResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(forms);
}
