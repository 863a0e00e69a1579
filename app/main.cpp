#include "app/TessarinApp.h"

int main(int argc, char *argv[])
{
    setProcessDefaults();
    TessarinApp application(argc, argv);
    applyApplicationLook(application);
    return application.exec();
}
