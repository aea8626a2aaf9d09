"""The velsift Python package's build: setuptools runs the project's own
CMake build (python/CMakeLists.txt makes the extension module, target
velsift_python) and packs python/velsift with the module it built.

    python3 -m pip install --no-build-isolation .
    python3 -m pip wheel --no-build-isolation .
"""
import os
import re
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def version():
    """The project's version, written once: in project() of CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(velsift VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    """Builds each extension as the CMake target of the same module."""

    def build_extension(self, ext):
        package_dir = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        build_dir = os.path.join(os.path.abspath(self.build_temp), "cmake")
        subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                        "-DPython3_EXECUTABLE=" + sys.executable,
                        "-DVELSIFT_PYTHON_PACKAGE_DIR=" + package_dir,
                        "-DVELSIFT_BUILD_TESTS=OFF", "-DVELSIFT_BUILD_BENCH=OFF",
                        "-DVELSIFT_BUILD_CLI=OFF", "-DVELSIFT_WITH_OCTAVE=OFF",
                        "-DVELSIFT_WITH_MATLAB=OFF"], check=True)
        # Parallel with build_ext --parallel or CMake's CMAKE_BUILD_PARALLEL_LEVEL.
        jobs = ["--parallel", str(self.parallel)] if self.parallel else []
        subprocess.run(["cmake", "--build", build_dir, "--target", "velsift_python", *jobs],
                       check=True)
        if not os.path.isfile(self.get_ext_fullpath(ext.name)):
            sys.exit("setup.py: CMake did not build velsift._velsift (see its messages above: "
                     "python3-dev and pybind11-dev are needed)")


setup(
    version=version(),
    ext_modules=[Extension("velsift._velsift", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Not build/, the CMake build folder of the checkout.
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
)
