.pragma library

// Set by a control editor's selection frame just before it switches between its slider and row
// views: the pointer then lands on a spin edit that did not ask for its tool tip.
var controlEditModeChanged = false

// The combo box that opened the dock's shared drop-down last; only it takes the next pick.
var dropDownOpener = null

// Every number field reads what the user typed by this one rule, whatever the system's locale:
// C notation (a point before the decimals, no grouping, an optional exponent), and nothing else
// in the text. Anything else is NaN, and a field that gets NaN keeps its value and reports no
// edit: parseFloat would take "1,5" as 1 and "12abc" as 12.
var numberPattern = /^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$/

function parseNumber(text) {
    var s = String(text)
    if (!numberPattern.test(s))
        return NaN
    // Plus zero: "-0" is no value of its own, and would show as "-0".
    return Number(s.trim()) + 0
}

// The locale numbers are written in, so that what a field shows reads back by parseNumber.
var numberLocaleName = "C"
