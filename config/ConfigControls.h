#pragma once

// What the configuration image needs of the window: the two option boxes and
// the three time fields. Setting a time brings it into the field's range;
// reading one gives a whole number within that range.
class ConfigControls
{
public:
    virtual ~ConfigControls() = default;

    virtual bool mechanika() const = 0;
    virtual void setMechanika(bool ticked) = 0;
    virtual bool polovinaDir() const = 0;
    virtual void setPolovinaDir(bool ticked) = 0;

    virtual int predzvaneni() const = 0;
    virtual void setPredzvaneni(int seconds) = 0;
    virtual int poklesCas() const = 0;
    virtual void setPoklesCas(int seconds) = 0;
    virtual int reset() const = 0;
    virtual void setReset(int seconds) = 0;
};
