#include "model/vPluginsManager.h"

vPluginsManager *vPluginsManager::instance()
{
    // Never destroyed: objects and signals may still reach it during shut-down.
    static vPluginsManager *manager = new vPluginsManager;
    return manager;
}

vxGraphics vPluginsManager::createTemplate(quint32) const
{
    // No plug-in loading exists yet, so no type is registered.
    return vxGraphics();
}

QString vPluginsManager::templateName(quint32) const
{
    return QStringLiteral("undefined");
}
