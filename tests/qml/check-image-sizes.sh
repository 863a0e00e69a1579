#!/bin/sh
# The widgets lay their pictures out at fixed sizes; the "@2x" companions are twice as large.
# Usage: check-image-sizes.sh <resources/qml/images>
dir=$1
status=0
check() {
    found=$(file -b "$dir/$1" | sed -n 's/^PNG image data, \([0-9]* x [0-9]*\),.*/\1/p')
    if [ "$found" != "$2" ]; then
        echo "$1: expected $2, found '${found}'"
        status=1
    fi
}
for name in edit_l:5:25 edit_m:1:25 edit_r:5:25 spin_plus_n:18:10 spin_plus_h:18:10 \
    spin_plus_p:18:10 spin_minus_n:18:10 spin_minus_h:18:10 spin_minus_p:18:10 \
    soda/check_box_unchecked:16:16 soda/check_box_checked:16:16; do
    file=${name%%:*}
    size=${name#*:}
    w=${size%%:*}
    h=${size#*:}
    check "$file.png" "$w x $h"
    check "$file@2x.png" "$((w * 2)) x $((h * 2))"
done
exit $status
