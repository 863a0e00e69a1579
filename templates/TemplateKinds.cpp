#include "templates/TemplateKinds.h"

#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "templates/HalftoneStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

void registerTemplateKinds()
{
    registerGraphicsCreator(ClassIds::LinearTemplate,
                            makeGraphicsObject<LinearStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::HalftoneTemplate,
                            makeGraphicsObject<HalftoneStrokesTemplateData>);
}
