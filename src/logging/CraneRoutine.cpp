#include "logging/CraneRoutine.hpp"

#include <cmath>

#include "engine/loop/Console.hpp"

namespace th {

CraneRoutine::CraneRoutine(CraneRig rig, Task task, Vector3 target, float tolerance)
    : rig_(std::move(rig)), task_(task), target_(target), tolerance_(tolerance) {
    states_.resize(rig_.joints.size());
    for (size_t i = 0; i < rig_.joints.size(); ++i)
        if (Transform* t = rig_.joints[i].joint.get()) states_[i].last = t->rotation();
    for (auto& j : rig_.grabJoints) jawPoses_.push_back(j ? j->localRotation() : Quaternion::identity);
}

float CraneRoutine::distance() const {
    Transform* tip = rig_.tip.get();
    return tip ? Vector3::Distance(tip->position(), target_) : 1e9f;
}

std::string CraneRoutine::Progress(const DrivenVehicle&) const {
    switch (task_) {
        case Task::Reach: return Str("crane: ", Mathf::Round(distance() * 100) / 100, " m from the target after ", elapsed_, " s");
        case Task::Grab: return Str("crane: closing the grab, ", elapsed_, " s");
        case Task::Open: return Str("crane: opening the grab, ", elapsed_, " s");
    }
    return "crane";
}

void CraneRoutine::LetGo(DriverControls& controls) {
    for (auto& j : rig_.joints) controls.Axis(j.axis, 0);
    if (!rig_.grabAxis.empty()) controls.Axis(rig_.grabAxis, 0);
}

DriverJob::Status CraneRoutine::Step(const DrivenVehicle&, DriverControls& controls, float dt) {
    elapsed_ += dt;
    Status s = Status::Running;
    switch (task_) {
        case Task::Reach: s = Reach(controls, dt); break;
        case Task::Grab: s = WorkGrab(controls, dt, true); break;
        case Task::Open: s = WorkGrab(controls, dt, false); break;
    }
    if (s == Status::Running && elapsed_ > limit_) {
        message_ = Str("crane: gave up after ", limit_, " s: ", Progress(DrivenVehicle()));
        s = Status::Failed;
    }
    if (s != Status::Running) LetGo(controls);
    return s;
}

DriverJob::Status CraneRoutine::Reach(DriverControls& controls, float dt) {
    Transform* tip = rig_.tip.get();
    if (!tip) {
        message_ = "crane: the crane is gone";
        return Status::Failed;
    }
    Vector3 e = target_ - tip->position();
    float d = e.magnitude();
    if (d < tolerance_) {
        message_ = Str("crane: reached the target, ", Mathf::Round(d * 100) / 100, " m off, in ", elapsed_, " s");
        return Status::Done;
    }
    if (d < best_ - 0.05f) {
        best_ = d;
        sinceBest_ = 0;
    } else if ((sinceBest_ += dt) > patience_) {
        std::string joints;
        for (size_t i = 0; i < rig_.joints.size(); ++i) {
            Transform* t = rig_.joints[i].joint.get();
            Vector3 e3 = t ? t->localEulerAngles() : Vector3();
            joints += Str(i ? ", " : "", rig_.joints[i].axis, " at (", e3.x, " ", e3.y, ") pushed ", states_[i].sent * states_[i].sense);
        }
        message_ = Str("crane: gave up ", Mathf::Round(d * 100) / 100, " m from the target: it comes no nearer (", joints, ")");
        return Status::Failed;
    }
    // The joints that do not slew work towards the target as if the crane
    // already pointed at it: the same reach and height at the tip's bearing.
    // Otherwise, while it slews, folding in would bring a target off to the
    // side nearer and trap the crane against its limits.
    Vector3 inPlane = target_;
    if (Transform* slew = rig_.joints.empty() ? nullptr : rig_.joints[0].joint.get();
        slew && rig_.joints[0].localAxis == Vector3::up) {
        Vector3 up = slew->rotation() * Vector3::up, p = slew->position();
        auto flat = [&](Vector3 v) { return v - up * Vector3::Dot(v, up); };
        Vector3 toTip = flat(tip->position() - p), toTarget = target_ - p;
        if (toTip.sqrMagnitude() > 1e-4f)
            inPlane = p + toTip.normalized() * flat(toTarget).magnitude() + up * Vector3::Dot(toTarget, up);
    }
    for (size_t i = 0; i < rig_.joints.size(); ++i) {
        const CraneRig::Joint& j = rig_.joints[i];
        JointState& st = states_[i];
        Transform* t = j.joint.get();
        if (!t) continue;
        bool slews = i == 0 && j.localAxis == Vector3::up;
        Vector3 error = slews ? e : inPlane - tip->position();
        float errorLength = error.magnitude();
        Vector3 axis = t->rotation() * j.localAxis;
        // Which way the joint turned since the last step, against what was asked of it.
        Quaternion turn = t->rotation() * Quaternion::Inverse(st.last);
        st.last = t->rotation();
        float deg;
        Vector3 about;
        turn.ToAngleAxis(deg, about);
        if (deg > 180) deg -= 360;
        float turned = deg * Vector3::Dot(about, axis);
        if (st.sent != 0 && std::fabs(turned) > 1e-3f) {
            st.wrong = turned * st.sent * st.sense < 0 ? st.wrong + 1 : 0;
            if (st.wrong >= 3) {
                st.sense = -st.sense;
                st.wrong = 0;
            }
        }
        // How much a degree of this joint brings the tip nearer.
        Vector3 r = tip->position() - t->position();
        Vector3 moves = Quaternion::AngleAxis(1, axis) * r - r;
        float reach = moves.magnitude();
        float want = 0;
        if (errorLength > tolerance_ * 0.5f && reach > 1e-4f) {
            float along = Vector3::Dot(moves, error / errorLength);
            // Only while it helps; near the target only a joint that moves the tip nearly the right way.
            if (std::fabs(along) > std::max(0.004f, 0.3f * reach * std::min(1.0f, tolerance_ * 3 / errorLength)))
                want = along > 0 ? 1.0f : -1.0f;
        }
        st.sent = want;
        controls.Axis(j.axis, want * st.sense * j.push);
    }
    return Status::Running;
}

DriverJob::Status CraneRoutine::WorkGrab(DriverControls& controls, float dt, bool close) {
    if (close && rig_.holding && rig_.holding()) {
        message_ = Str("crane: the grab holds, in ", elapsed_, " s");
        return Status::Done;
    }
    if (!close && rig_.holding && !rig_.holding() && elapsed_ > 1.5f) {
        message_ = Str("crane: the grab is open, in ", elapsed_, " s");
        return Status::Done;
    }
    controls.Axis(rig_.grabAxis, close ? rig_.grabClose : -rig_.grabClose);
    // Stopped: the jaws turned less than a tenth of a degree in the last half second.
    if ((still_ += dt) >= 0.5f) {
        float turned = 0;
        for (size_t i = 0; i < rig_.grabJoints.size(); ++i) {
            Quaternion now = rig_.grabJoints[i] ? rig_.grabJoints[i]->localRotation() : Quaternion::identity;
            Vector3 a = now.eulerAngles(), b = jawPoses_[i].eulerAngles();
            turned += std::fabs(Mathf::DeltaAngle(a.x, b.x)) + std::fabs(Mathf::DeltaAngle(a.y, b.y));
            jawPoses_[i] = now;
        }
        still_ = 0;
        stopped_ = turned < 0.1f;
    }
    if (stopped_) {
        if (close) {
            message_ = "crane: the grab closed on nothing";
            return Status::Failed;
        }
        message_ = Str("crane: the grab is open, in ", elapsed_, " s");
        return Status::Done;
    }
    return Status::Running;
}

// ---------------------------------------------------------------- the console

namespace {

const char* kUsage =
    "crane reach X Y Z | crane reach PATH [HEIGHT] | crane grab | crane open | crane stop  "
    "(the test driver works the player's crane through its inputs: the middle of the grab to a point, or to "
    "HEIGHT metres up the object at PATH (1.5 by default); closes the grab until it holds, or opens it)";

bool number(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && !*end;
}

CraneRigSource* PlayersCrane(const DrivenVehicle& v) {
    Transform* root = v.root();
    if (!root) return nullptr;
    for (Component* c : root->gameObject()->GetComponents<Component>())
        if (auto* s = dynamic_cast<CraneRigSource*>(c)) return s;
    return nullptr;
}

ConsoleResult crane(const std::vector<std::string>& a) {
    TestDriver* d = TestDriver::Of(World::current());
    if (!d) return ConsoleResult::Fail("crane: no world");
    if (a.size() == 2 && a[1] == "stop") {
        d->Stop();
        return {};
    }
    DrivenVehicle vehicle = DrivenVehicle::Player();
    CraneRigSource* source = vehicle.valid() ? PlayersCrane(vehicle) : nullptr;
    if (!source) return ConsoleResult::Fail("crane: the player's vehicle has no crane to work");
    std::unique_ptr<CraneRoutine> job;
    if (a.size() == 2 && a[1] == "grab") {
        job = std::make_unique<CraneRoutine>(source->Rig(), CraneRoutine::Task::Grab);
    } else if (a.size() == 2 && a[1] == "open") {
        job = std::make_unique<CraneRoutine>(source->Rig(), CraneRoutine::Task::Open);
    } else if (a.size() >= 3 && a[1] == "reach") {
        Vector3 target;
        float x, y, z, h = 1.5f;
        if (a.size() == 5 && number(a[2], x) && number(a[3], y) && number(a[4], z)) {
            target = {x, y, z};
        } else if (a.size() <= 4 && (a.size() == 3 || number(a[3], h))) {
            GameObject* o = GameObject::Find(a[2]);
            if (!o) return ConsoleResult::Fail("crane: no object " + a[2]);
            target = o->transform()->position() + Vector3::up * h;
        } else {
            return ConsoleResult::Fail(std::string("usage: ") + kUsage);
        }
        job = std::make_unique<CraneRoutine>(source->Rig(), CraneRoutine::Task::Reach, target);
        Debug::Log(Str("crane: reaching for ", target.x, ", ", target.y, ", ", target.z, ", ", job->distance(), " m away"));
    } else {
        return ConsoleResult::Fail(std::string("usage: ") + kUsage);
    }
    d->Begin(std::move(job), vehicle);
    ConsoleResult r;
    r.waitFor = [](ConsoleResult& out) { return AwaitDriver(out, "crane"); };
    return r;
}

const bool registered = [] {
    Console::Register("crane", kUsage, crane);
    return true;
}();

}  // namespace

}  // namespace th
