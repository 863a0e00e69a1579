#include "templates/TemplateKinds.h"

#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "templates/AutoWireFrameStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "templates/TracedAreaTemplateData.h"

void registerTemplateKinds()
{
    registerGraphicsCreator(ClassIds::LinearTemplate,
                            makeGraphicsObject<LinearStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::TracedAreaTemplate,
                            makeGraphicsObject<TracedAreaTemplateData>);
    registerGraphicsCreator(ClassIds::OutlinesTemplate,
                            makeGraphicsObject<AutoWireFrameStrokesTemplateData>);
}
