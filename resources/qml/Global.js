.pragma library

// Set by a control editor's selection frame just before it switches between its slider and row
// views: the pointer then lands on a spin edit that did not ask for its tool tip.
var controlEditModeChanged = false

// The combo box that opened the dock's shared drop-down last; only it takes the next pick.
var dropDownOpener = null
