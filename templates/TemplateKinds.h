#pragma once

// Gives the object factory the creators of the built-in template kinds.
void registerTemplateKinds();
