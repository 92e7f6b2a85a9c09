"""The Python module `tamborel`, built by the project's CMake: the compiled part is the CMake target
tamborel_python, without the window and the tests; the Python part is python/tamborel/."""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


def version():
    with open(os.path.join(HERE, "CMakeLists.txt")) as cmake:
        return re.search(r"project\(Tamborel VERSION ([0-9.]+)", cmake.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        configure = ["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DTAMBOREL_GUI=OFF",
                     "-DTAMBOREL_TESTS=OFF", "-DTAMBOREL_PYTHON=ON", "-DPython_EXECUTABLE=" + sys.executable]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.check_call(configure)
        subprocess.check_call(["cmake", "--build", build, "--target", "tamborel_python", "-j",
                               str(min(os.cpu_count() or 1, 8))])
        built = [name for name in os.listdir(os.path.join(build, "python", "tamborel")) if name.startswith("_tamborel")]
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(build, "python", "tamborel", built[0]), target)


setup(
    name="tamborel",
    version=version(),
    description="Humanised rhythm for sounds in numpy arrays, the same bytes as tamborel-cli",
    license="MIT",
    packages=["tamborel"],
    package_dir={"": "python"},
    ext_modules=[Extension("tamborel._tamborel", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    install_requires=["numpy"],
    python_requires=">=3.9",
    zip_safe=False,
)
