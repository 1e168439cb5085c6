#include "logging/CraneRoutine.hpp"

#include <cmath>

#include "engine/loop/Console.hpp"

namespace th {

CraneRoutine::CraneRoutine(CraneRig rig, Task task, Vector3 target, float tolerance)
    : rig_(std::move(rig)), task_(task), target_(target), tolerance_(tolerance) {
    states_.resize(rig_.joints.size());
    for (size_t i = 0; i < rig_.joints.size(); ++i)
        if (Transform* t = rig_.joints[i].joint.get()) states_[i].last = t->localRotation();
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
    // The slew turns the short way to the target's bearing; the other joints
    // work towards the target as if the crane already pointed at it (the same
    // reach and height at the tip's bearing), together, in the proportions a
    // damped least-squares step asks of them. Worked one at a time, folding in
    // would bring a target off to the side nearer and trap the crane.
    size_t first = 0;
    Vector3 inPlane = target_;
    if (Transform* slew = rig_.joints.empty() ? nullptr : rig_.joints[0].joint.get();
        slew && rig_.joints[0].localAxis == Vector3::up) {
        first = 1;
        Vector3 up = slew->rotation() * Vector3::up, p = slew->position();
        auto flat = [&](Vector3 v) { return v - up * Vector3::Dot(v, up); };
        Vector3 toTip = flat(tip->position() - p), toTarget = flat(target_ - p);
        float bearing = 0;
        if (toTip.sqrMagnitude() > 1e-4f && toTarget.sqrMagnitude() > 1e-4f) {
            inPlane = p + toTip.normalized() * toTarget.magnitude() + up * Vector3::Dot(target_ - p, up);
            bearing = Vector3::SignedAngle(toTip, toTarget, up);
        }
        // Within a third of the tolerance sideways, at the target's reach. Held at
        // its stop on the short way round, it goes the long way instead.
        float sideways = std::fabs(bearing) * Mathf::Deg2Rad * toTarget.magnitude();
        if (states_[0].blocked > 0 && std::fabs(bearing) > 20) detour_ = true;
        if (std::fabs(bearing) < 20) detour_ = false;
        float way = (bearing > 0 ? 1.0f : -1.0f) * (detour_ ? -1.0f : 1.0f);
        Work(0, sideways > tolerance_ * 0.3f ? way : 0.0f, controls, dt);
    }
    // The others: J dq = e in the least-squares sense, J's columns each joint's tip motion a degree.
    Vector3 e2 = inPlane - tip->position();
    size_t k = rig_.joints.size() - first;
    std::vector<Vector3> cols(k);
    for (size_t c = 0; c < k; ++c) {
        const CraneRig::Joint& j = rig_.joints[first + c];
        Transform* t = j.joint.get();
        if (!t || states_[first + c].blocked > 0) continue;
        Vector3 axis = t->rotation() * j.localAxis, r = tip->position() - t->position();
        cols[c] = Quaternion::AngleAxis(1, axis) * r - r;
    }
    std::vector<float> dq = DampedSolve(cols, e2);
    float biggest = 0;
    for (float v : dq) biggest = std::max(biggest, std::fabs(v));
    for (size_t c = 0; c < k; ++c) {
        float share = biggest > 1e-6f && e2.magnitude() > tolerance_ * 0.3f ? dq[c] / biggest : 0;
        Work(first + c, share, controls, dt);
    }
    return Status::Running;
}

std::vector<float> CraneRoutine::DampedSolve(const std::vector<Vector3>& cols, Vector3 e) {
    // (JᵀJ + λ²I) dq = Jᵀe, by elimination: a few unknowns at most.
    size_t k = cols.size();
    const float lambda2 = 0.01f;
    std::vector<std::vector<float>> a(k, std::vector<float>(k + 1, 0));
    for (size_t i = 0; i < k; ++i) {
        for (size_t j = 0; j < k; ++j) a[i][j] = Vector3::Dot(cols[i], cols[j]) + (i == j ? lambda2 : 0);
        a[i][k] = Vector3::Dot(cols[i], e);
    }
    for (size_t i = 0; i < k; ++i) {
        size_t pivot = i;
        for (size_t r = i + 1; r < k; ++r)
            if (std::fabs(a[r][i]) > std::fabs(a[pivot][i])) pivot = r;
        std::swap(a[i], a[pivot]);
        if (std::fabs(a[i][i]) < 1e-9f) continue;
        for (size_t r = 0; r < k; ++r) {
            if (r == i) continue;
            float f = a[r][i] / a[i][i];
            for (size_t c = i; c <= k; ++c) a[r][c] -= f * a[i][c];
        }
    }
    std::vector<float> dq(k, 0);
    for (size_t i = 0; i < k; ++i)
        if (std::fabs(a[i][i]) > 1e-9f) dq[i] = a[i][k] / a[i][i];
    return dq;
}

// Holds joint i's input the way `share` asks (its sign), for that share of
// the steps, learning which way the input turns the joint, and leaving a
// joint that does not turn (at a limit) out of the solve for a while.
void CraneRoutine::Work(size_t i, float share, DriverControls& controls, float dt) {
    const CraneRig::Joint& j = rig_.joints[i];
    JointState& st = states_[i];
    Transform* t = j.joint.get();
    if (!t) return;
    // How far it turned about its own axis since the last step, relative to its parent.
    Quaternion turn = t->localRotation() * Quaternion::Inverse(st.last);
    st.last = t->localRotation();
    float deg;
    Vector3 about;
    turn.ToAngleAxis(deg, about);
    if (deg > 180) deg -= 360;
    Vector3 axisInParent = t->localRotation() * j.localAxis;
    float turned = deg * Vector3::Dot(about, axisInParent);
    if (st.sent != 0) {
        if (std::fabs(turned) > 1e-3f) {
            st.wrong = turned * st.sent < 0 ? st.wrong + 1 : 0;
            if (st.wrong >= 3) {
                st.sense = -st.sense;
                st.wrong = 0;
            }
            st.stuck = 0;
        } else if ((st.stuck += dt) > 0.5f) {
            st.blocked = 1.5f;  // seconds out of the solve
            st.stuck = 0;
        }
    }
    if (st.blocked > 0) {
        st.blocked -= dt;
        share = 0;
    }
    st.duty += std::fabs(share);
    float want = 0;
    if (st.duty >= 1) {
        st.duty -= 1;
        want = share > 0 ? 1.0f : -1.0f;
    }
    if (std::fabs(share) < 0.05f) st.duty = 0;
    st.sent = want;
    controls.Axis(j.axis, want * st.sense * j.push);
}

DriverJob::Status CraneRoutine::WorkGrab(DriverControls& controls, float dt, bool close) {
    if (close && rig_.holding && rig_.holding()) {
        message_ = Str("crane: the grab holds, in ", elapsed_, " s");
        return Status::Done;
    }
    // Open when it holds nothing and the jaws have had their full travel's time
    // (they ease into their last degrees for a long while).
    if (!close && rig_.holding && !rig_.holding() && elapsed_ > 6) {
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
    if (stopped_ || (close && elapsed_ > 10)) {
        if (close) {
            std::string jaws;
            for (auto& j : rig_.grabJoints)
                if (j) jaws += Str(" ", Mathf::Round(j->localEulerAngles().x * 10) / 10);
            message_ = Str("crane: the grab closed on nothing in ", elapsed_, " s (jaws at", jaws, ")");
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
