/*
 * Defines the notifier's constructor and destructor, and compiles its moc code.
 */
#include "model/PluginInterfaces.h"

PluginNotifier::PluginNotifier(QObject *parent) : QObject(parent) {}

PluginNotifier::~PluginNotifier() = default;

#include "moc_PluginInterfaces.cpp"
