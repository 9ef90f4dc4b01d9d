// Timer actions. A callback handed to a timer queue belongs to the queue.
#pragma once

class BasicCallback {
public:
    virtual ~BasicCallback() = default;
    virtual void Execute() = 0;
    virtual bool IsEqual(const BasicCallback* other) const = 0;
};

class GlobalCallback : public BasicCallback {
public:
    using Func = void (*)();
    explicit GlobalCallback(Func f) : func(f) {}
    void Execute() override {
        if (func) func();
    }
    bool IsEqual(const BasicCallback* other) const override {
        auto* o = dynamic_cast<const GlobalCallback*>(other);
        return o && o->func == func;
    }
    Func func;
};

class GlobalCallbackWithArg : public BasicCallback {
public:
    using Func = void (*)(void*);
    GlobalCallbackWithArg(Func f, void* a) : func(f), arg(a) {}
    void Execute() override {
        if (func) func(arg);
    }
    bool IsEqual(const BasicCallback* other) const override {
        auto* o = dynamic_cast<const GlobalCallbackWithArg*>(other);
        return o && o->func == func && o->arg == arg;
    }
    Func func;
    void* arg;
};

template <class T>
class Callback : public BasicCallback {
public:
    using Method = void (T::*)();
    Callback(T* obj, Method m) : object(obj), method(m) {}
    void Execute() override {
        if (object) (object->*method)();
    }
    bool IsEqual(const BasicCallback* other) const override {
        auto* o = dynamic_cast<const Callback<T>*>(other);
        return o && o->object == object && o->method == method;
    }
    // True for a callback of this type bound to the object, whatever its
    // member function: used to cancel everything bound to a dying object.
    static bool BoundTo(const BasicCallback* cb, const T* obj) {
        auto* o = dynamic_cast<const Callback<T>*>(cb);
        return o && o->object == obj;
    }
    T* object;
    Method method;
};
