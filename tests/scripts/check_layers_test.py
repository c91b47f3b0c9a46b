#!/usr/bin/env python3
"""scripts/check-layers on planted trees: each planted include fails with its file and line."""
import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(__file__).resolve().parent.parent.parent
CHECKER = SOURCE / "scripts" / "check-layers"

# A small tree that keeps every rule: each folder includes its own layer or a lower one, the
# process group includes itself, the composition root includes a feature, and one feature
# include stands on the allowlist.
CLEAN = {
    "app/core/value.h": [],
    "app/platform/camera.h": ["core/value.h"],
    "app/database/store.h": ["core/value.h"],
    "app/models/process/process.h": ["database/store.h", "core/value.h"],
    "app/cookie/jar.h": ["core/value.h"],
    "app/config/api_client.cpp": ["cookie/jar.h", "database/store.h"],
    "app/storages/process_boxes.cpp": ["config/api_client.h", "models/process/process.h"],
    "app/repositories/process_repository.cpp": ["storages/process_boxes.h"],
    "app/services/sync.cpp": ["repositories/process_repository.h"],
    "app/blocs/process/process_bloc.h": ["services/sync.h"],
    "app/components/form/element_view.h": ["blocs/process/process_bloc.h"],
    "app/theme/theme.cpp": ["components/form/element_view.h"],
    "app/modules/process/process_view.cpp": ["modules/process_form/form_view.h",
                                             "components/form/element_view.h"],
    "app/modules/process_form/form_view.h": ["modules/process/process_view.h"],
    "app/modules/equipment/equipment_elements.h": ["modules/process_form/form_view.h"],
    "app/modules/app/routes.cpp": ["modules/process/process_view.h",
                                   "modules/equipment/equipment_elements.h"],
    "app/entry/app_entry.cpp": ["modules/app/routes.h"],
}
ALLOWED = [{"owner": "equipment", "comment": "planted", "includes": [
    "app/modules/equipment/equipment_elements.h:modules/process_form/form_view.h"]}]

# (what, file, include, the fault's text after "file:3: "); each planted in the clean tree alone
PLANTED = [
    ("an upward include", "app/services/sync_upload.cpp", "blocs/process/process_bloc.h",
     "services/ includes blocs/, a higher layer"),
    ("an upward include in angle brackets", "app/services/sync_upload.cpp",
     "<blocs/process/process_bloc.h>", "services/ includes blocs/, a higher layer"),
    ("the store into the data layer", "app/database/box.cpp", "config/api_client.h",
     "database/ includes config/, a higher layer"),
    ("the models into the data layer", "app/models/process/process.cpp", "config/api_client.h",
     "models/ includes config/, a higher layer"),
    ("the store into the models", "app/database/record_codec.cpp", "models/process/process.h",
     "database/ includes models/, a higher layer"),
    ("a feature into another", "app/modules/gamme/gamme_view.cpp",
     "modules/equipment/equipment_elements.h",
     "feature modules/gamme/ includes feature modules/equipment/"),
    ("an allowlisted file into another feature", "app/modules/equipment/equipment_elements.h",
     "modules/gamme/gamme_view.h", "feature modules/equipment/ includes feature modules/gamme/"),
    ("an allowlisted file into another header of the same feature",
     "app/modules/equipment/equipment_elements.h", "modules/process_form/form_page.h",
     "feature modules/equipment/ includes feature modules/process_form/"),
    ("a feature into the composition root", "app/modules/process_form/offline_note.cpp",
     "modules/app/shell_cache.h",
     "modules/process_form/ includes modules/app/, the composition root"),
    ("the kit into a feature", "app/components/form/element_view.cpp",
     "modules/equipment/equipment_elements.h",
     "components/ includes modules/: the kit knows no feature"),
]


def write(root, path, includes):
    lines = ["#pragma once", ""] + [
        f"#include {include}" if include.startswith("<") else f'#include "{include}"'
        for include in includes]
    target = root / path
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text("\n".join(lines) + "\n", encoding="utf-8")


def plant(root, files, allowed=ALLOWED, box_files=()):
    layers = json.loads((SOURCE / "docs" / "layers.json").read_text(encoding="utf-8"))
    layers["allowed_feature_includes"] = allowed
    layers["box_instances_allowed"] = {"folder": "storages", "files": list(box_files)}
    (root / "docs").mkdir()
    (root / "docs" / "layers.json").write_text(json.dumps(layers), encoding="utf-8")
    for path, includes in files.items():
        write(root, path, includes)


def run_checker(root):
    done = subprocess.run([sys.executable, str(CHECKER), "--root", str(root)],
                          capture_output=True, text=True, timeout=60)
    return done.returncode, done.stderr


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_clean_tree_passes(self):
        plant(self.root, CLEAN)
        self.assertEqual(run_checker(self.root), (0, ""))

    def test_each_planted_include_fails_with_its_file_and_line(self):
        for what, path, include, fault in PLANTED:
            with self.subTest(what):
                files = dict(CLEAN)
                # Line 3 is the first include: the fault must name it.
                files[path] = [include] + CLEAN.get(path, [])
                with tempfile.TemporaryDirectory() as tmp:
                    root = pathlib.Path(tmp)
                    plant(root, files)
                    status, errors = run_checker(root)
                self.assertEqual(status, 1, errors)
                self.assertIn(f"{path}:3: {fault}", errors)

    def test_folder_with_no_layer_fails_and_so_does_an_include_of_it(self):
        files = {**CLEAN, "app/widgets/icon.h": ["core/value.h"],
                 "app/modules/process/process_icons.cpp": ["widgets/icon.h"]}
        plant(self.root, files)
        status, errors = run_checker(self.root)
        self.assertEqual(status, 1)
        self.assertIn("app/widgets/icon.h:1: folder widgets/ has no layer", errors)
        self.assertIn("app/modules/process/process_icons.cpp:3: widgets/ has no layer", errors)

    def test_allowlist_entry_that_excuses_nothing_fails_as_stale(self):
        # Such an entry would hide the next include of its kind, and never go.
        cases = [
            ("its include is gone", "app/modules/equipment/equipment_elements.h", [],
             "modules/process_form/form_view.h"),
            ("the group allows it", "app/modules/process/process_view.cpp", None,
             "modules/process_form/form_view.h"),
            ("the composition root may include it", "app/modules/app/routes.cpp", None,
             "modules/process/process_view.h"),
            ("an upward include, which no list excuses", "app/services/sync.cpp",
             ["blocs/process/process_bloc.h"], "blocs/process/process_bloc.h"),
        ]
        for what, path, includes, include in cases:
            with self.subTest(what):
                files = dict(CLEAN)
                if includes is not None:
                    files[path] = includes
                entry = f"{path}:{include}"
                allowed = [{"owner": "planted", "comment": "planted",
                            "includes": sorted({entry, *ALLOWED[0]["includes"]})}]
                with tempfile.TemporaryDirectory() as tmp:
                    root = pathlib.Path(tmp)
                    plant(root, files, allowed)
                    status, errors = run_checker(root)
                self.assertEqual(status, 1, errors)
                self.assertIn(f"allowed include {entry} no longer occurs", errors)
                if what.startswith("an upward"):
                    self.assertIn(f"{path}:3: services/ includes blocs/, a higher layer", errors)

    def test_a_box_reached_through_its_instance_fails_outside_the_box_classes(self):
        plant(self.root, CLEAN, box_files=["app/services/sync.cpp", "app/blocs/process/old.cpp"])
        (self.root / "app/blocs/process/process_bloc.cpp").write_text(
            "#pragma once\n\n    auto p = ProcessBox::instance().get(key);\n"
            "// ProcessBox::instance() in a comment is no use\n", encoding="utf-8")
        (self.root / "app/storages/process_boxes.cpp").write_text(
            "ProcessBox &ProcessBox::instance() { return box; }\n", encoding="utf-8")
        (self.root / "app/services/sync.cpp").write_text(
            "return Box::instance().get(id);\n", encoding="utf-8")
        (self.root / "app/blocs/process/old.cpp").write_text("// taken off\n", encoding="utf-8")
        status, errors = run_checker(self.root)
        self.assertEqual(status, 1, errors)
        self.assertIn("app/blocs/process/process_bloc.cpp:3: a box through its program-wide "
                      "instance", errors)
        self.assertNotIn("process_bloc.cpp:4", errors)
        self.assertNotIn("app/storages/", errors)
        self.assertNotIn("app/services/sync.cpp", errors)
        self.assertIn("app/blocs/process/old.cpp no longer reaches a box's instance", errors)


if __name__ == "__main__":
    unittest.main()
