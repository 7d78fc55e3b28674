/*
 * Three abstract views of the client's windows that the settings store moves layout through. Its
 * Load methods only call the setters, passing each stored value or its default. Its Save methods
 * only call the getters. The store takes each window by reference for the duration of one call.
 */
#pragma once

#include <QString>

// What the settings store needs of the windows whose layout it keeps. Column
// widths are keyed by the setting's full path ("Call Queue\Column Trunk");
// a window ignores keys it does not know and reads them as 0.

class ILxClientLayout
{
public:
    virtual ~ILxClientLayout() = default;
    virtual int GetTop() const = 0;
    virtual void SetTop(int top) = 0;
    virtual int GetLeft() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual int GetWidth() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual int GetHeight() const = 0;
    virtual void SetHeight(int height) = 0;
    // 0 normal, 1 minimised, 2 maximised.
    virtual int GetWindowState() const = 0;
    // SaveClientLayout writes top, left, width and height only when this returns 0, so the stored
    // bounds stay those of the last normal state.
    virtual void SetWindowState(int state) = 0;
    virtual bool GetCallLogging() const = 0;
    virtual void SetCallLogging(bool on) = 0;
    // The store passes each entry of ClientColumnPaths() here, in list order.
    virtual int GetColumnWidth(const QString &path) const = 0;
    virtual void SetColumnWidth(const QString &path, int width) = 0;
};

class ILxCallsLayout
{
public:
    virtual ~ILxCallsLayout() = default;
    virtual bool GetDocked() const = 0;
    virtual void SetDocked(bool docked) = 0;
    virtual int GetDockHeight() const = 0;
    virtual void SetDockHeight(int height) = 0;
    virtual int GetUndockTop() const = 0;
    virtual void SetUndockTop(int top) = 0;
    virtual int GetUndockLeft() const = 0;
    virtual void SetUndockLeft(int left) = 0;
    virtual int GetUndockWidth() const = 0;
    virtual void SetUndockWidth(int width) = 0;
    virtual int GetUndockHeight() const = 0;
    virtual void SetUndockHeight(int height) = 0;
    // Called with each entry of CallsColumnPaths(); LoadCallsLayout sets these widths before
    // calling SetTextSize.
    virtual int GetColumnWidth(const QString &path) const = 0;
    virtual void SetColumnWidth(const QString &path, int width) = 0;
    virtual void SetTextSize(int points) = 0;
    virtual int GetTextSize() const = 0;
};

class ILxPhoneLayout
{
public:
    virtual ~ILxPhoneLayout() = default;
    // LoadPhoneLayout reads this first and uses it as the fallback, so a window with no stored
    // appearance keeps its own.
    virtual QString GetAppearance() const = 0;
    virtual void SetAppearance(const QString &appearance) = 0;
    virtual bool GetDocked() const = 0;
    virtual void SetDocked(bool docked) = 0;
    virtual int GetUndockTop() const = 0;
    virtual void SetUndockTop(int top) = 0;
    virtual int GetUndockLeft() const = 0;
    virtual void SetUndockLeft(int left) = 0;
    virtual int GetUndockWidth() const = 0;
    virtual void SetUndockWidth(int width) = 0;
    virtual int GetUndockHeight() const = 0;
    virtual void SetUndockHeight(int height) = 0;
};
