#!/usr/bin/env python3
"""The layer check over a copy of the real source tree, as it is and with planted faults."""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
sys.argv[1:] = []


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.tree = pathlib.Path(self.temp.name)
        shutil.copytree(ROOT / 'src', self.tree / 'src')
        shutil.copy(ROOT / 'tools' / 'check_layers.py', self.tree / 'check_layers.py')

    def tearDown(self):
        self.temp.cleanup()

    def run_check(self):
        done = subprocess.run([sys.executable, str(self.tree / 'check_layers.py'), str(self.tree)],
                              capture_output=True, text=True)
        return done.returncode, done.stdout

    def plant_include(self, into, header):
        path = self.tree / 'src' / into
        path.write_text(f'#include "{header}"\n' + path.read_text(encoding='utf-8'), encoding='utf-8')

    def declare(self, feature, used):
        script = self.tree / 'check_layers.py'
        text = script.read_text(encoding='utf-8')
        pattern = re.compile(r"(\n    '" + feature + r"': \[)")
        self.assertRegex(text, pattern)
        script.write_text(pattern.sub(r"\g<1>'" + used + "', ", text, count=1), encoding='utf-8')

    def test_the_tree_as_it_is_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_planted_faults_fail(self):
        cases = [
            # (include into, header, declare a use, expected text)
            ('features/settings/domain/settings_controller.h', 'features/record/domain/camera_device.h', False,
             'settings does not declare using record'),
            ('features/settings/domain/settings_controller.h', 'features/record/domain/camera_device.h', True,
             'FEATURE_USES has a cycle'),
            ('features/library/domain/recording.h', 'features/compression/domain/compression_controller.h', True,
             'FEATURE_USES has a cycle'),
            ('features/record/domain/recording_state.h', 'features/scale/data/serial_scale_service.h', False,
             'only the domain/ headers of scale'),
            ('features/sync/domain/sync_controller.cpp', 'app/wiring/sync_providers.h', False,
             'features may not include this'),
            ('core/async/clock.h', 'ui/theme/app_theme.h', False, 'core may not include this'),
        ]
        for into, header, declare, expected in cases:
            with self.subTest(into=into, header=header):
                self.tearDown()
                self.setUp()
                self.plant_include(into, header)
                if declare:
                    self.declare(into.split('/')[1], header.split('/')[1])
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == '__main__':
    unittest.main()
