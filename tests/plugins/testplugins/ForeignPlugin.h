#pragma once

#include <QObject>
#include <QtPlugin>

// A Qt plug-in of an interface the program does not know.
class ForeignPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.NotTessarin" FILE "foreign.json")
};
