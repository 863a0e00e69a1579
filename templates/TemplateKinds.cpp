/*
 * Ties template classes to the ids under which the object factory can make them, and hands the
 * plug-in registry two creators of its own. It has to run before a template is made from its id
 * alone, as when a file is loaded.
 */
#include "templates/TemplateKinds.h"

#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "model/vPluginsManager.h"
#include "templates/AutoWireFrameStrokesTemplateData.h"
#include "templates/CircleStrokesTemplateData.h"
#include "templates/CustomTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"
#include "templates/HalftoneStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "templates/PeanoStrokesTemplateData.h"
#include "templates/RadialStrokesTemplateData.h"
#include "templates/SigmoidStrokesTemplateData.h"
#include "templates/SpiralStrokesTemplateData.h"
#include "templates/TracedAreaTemplateData.h"

void registerTemplateKinds()
{
    // The compiler does not check that an id belongs to the class beside it, so a new kind needs
    // its own matching pair. Code that casts after comparing class ids relies on the factory
    // making the right class.
    registerGraphicsCreator(ClassIds::LinearTemplate,
                            makeGraphicsObject<LinearStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::SigmoidTemplate,
                            makeGraphicsObject<SigmoidStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::CircleTemplate,
                            makeGraphicsObject<CircleStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::RadialTemplate,
                            makeGraphicsObject<RadialStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::SpiralTemplate,
                            makeGraphicsObject<SpiralStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::PeanoTemplate,
                            makeGraphicsObject<PeanoStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::HalftoneTemplate,
                            makeGraphicsObject<HalftoneStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::TracedAreaTemplate,
                            makeGraphicsObject<TracedAreaTemplateData>);
    // The names differ here: the outlines id makes the AutoWireFrame class, and the free-curve id
    // below makes the class from FreeStrokesTemplateData.h.
    registerGraphicsCreator(ClassIds::OutlinesTemplate,
                            makeGraphicsObject<AutoWireFrameStrokesTemplateData>);
    registerGraphicsCreator(ClassIds::FreeCurveTemplate,
                            makeGraphicsObject<FreeCurveStrokesTemplateData>);
    // Plug-in templates: the registry in the model asks this folder to make them.
    vPluginsManager::instance()->setTemplateMakers(&CustomTemplateData::create,
                                                   &PluginPlaceholderTemplateData::create);
}
