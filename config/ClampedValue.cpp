/*
 * Lists the fields whose value in the image changes when clamped: a predzvaneni of 50 is held 50,
 * value 40.
 */
#include "ClampedValue.h"

#include "ConfigImage.h"

QList<ClampedValue> ClampedValue::in(const ConfigImage &image)
{
    QList<ClampedValue> found;
    for (const ConfigField &f : ConfigField::all()) {
        const int held = f.fromImage(image);
        if (f.clamped(held) != held)
            found.append({f.id, held, f.clamped(held)});
    }
    return found;
}
